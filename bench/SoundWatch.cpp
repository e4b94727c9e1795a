// Listening to what the program plays: the file driver's WAV file as it grows, and a PulseAudio
// server of our own with a null sink whose monitor parec records.
#include "SoundWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "platform/mci/Mci.h"
#include "support/PulseServer.h"

namespace {

constexpr int kLoudSample = 33;  // above -60 dBFS: 32768 / 1000 = 32.768
constexpr int kMonitorRate = PulseServer::kRate, kMonitorChannels = PulseServer::kChannels;

// Where a WAV file's samples begin, its channels and its rate; false while the header is not all there.
struct WavLayout {
  long dataStart = -1;
  int channels = 0;
  long rate = 0;
};

bool ReadWavLayout(const unsigned char* header, long size, WavLayout* layout) {
  if (size < 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
  const auto le = [&](long at, int bytes) {
    long value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | header[at + i];
    return value;
  };
  for (long at = 12; at + 8 <= size;) {
    const long length = le(at + 4, 4);
    if (std::memcmp(header + at, "fmt ", 4) == 0 && at + 16 <= size) {
      layout->channels = static_cast<int>(le(at + 10, 2));
      layout->rate = le(at + 12, 4);
    }
    if (std::memcmp(header + at, "data", 4) == 0) {
      layout->dataStart = at + 8;
      return layout->channels > 0 && layout->rate > 0;
    }
    at += 8 + length + (length & 1);
  }
  return false;
}

// Reads what the file holds from `at` on; the number of bytes, 0 at its end, -1 on failure.
long ReadAt(int fd, long at, unsigned char* buffer, long size) {
  return static_cast<long>(pread(fd, buffer, static_cast<size_t>(size), at));
}

}  // namespace

long FirstLoudFrame(const int16_t* samples, long frames, int channels) {
  for (long frame = 0; frame < frames; ++frame)
    for (int channel = 0; channel < channels; ++channel) {
      const int sample = samples[frame * channels + channel];
      if (sample > kLoudSample - 1 || sample < -(kLoudSample - 1)) return frame;
    }
  return -1;
}

double InChild(const std::function<double()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return -1.0;
  const pid_t child = fork();
  if (child < 0) return -1.0;
  if (child == 0) {
    close(channel[0]);
    const double seconds = work();
    const ssize_t written = write(channel[1], &seconds, sizeof seconds);
    _exit(written == sizeof seconds ? 0 : 1);
  }
  close(channel[1]);
  double seconds = -1.0;
  const ssize_t got = read(channel[0], &seconds, sizeof seconds);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got == sizeof seconds && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

double LeadInSeconds(const std::string& midiPath) {
  return InChild([&] {
    const std::string wav = midiPath + ".lead-in.wav";
    double seconds = -1.0;
    if (RenderWavFile(midiPath.c_str(), wav.c_str()) == 0) {
      FILE* file = std::fopen(wav.c_str(), "rb");
      std::vector<unsigned char> bytes;
      if (file) {
        unsigned char buffer[1 << 16];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
      }
      WavLayout layout;
      if (ReadWavLayout(bytes.data(), static_cast<long>(bytes.size()), &layout)) {
        const long frames = (static_cast<long>(bytes.size()) - layout.dataStart) / (2 * layout.channels);
        std::vector<int16_t> samples(static_cast<size_t>(frames * layout.channels));
        std::memcpy(samples.data(), bytes.data() + layout.dataStart, samples.size() * 2);
        const long first = FirstLoudFrame(samples.data(), frames, layout.channels);
        if (first >= 0) seconds = static_cast<double>(first) / static_cast<double>(layout.rate);
      }
    }
    std::remove(wav.c_str());
    return seconds;
  });
}

bool FileDriverListener::Arm() {
  Stop();
  std::remove(m_path.c_str());
  Rearm();
  m_heard = false;
  m_stop = false;
  m_thread = std::thread([this] { Watch(); });
  return true;
}

bool FileDriverListener::Wait(std::chrono::milliseconds timeout, SoundClock::time_point* heardAt) {
  const SoundClock::time_point deadline = SoundClock::now() + timeout;
  while (!m_heard && SoundClock::now() < deadline) std::this_thread::yield();
  Stop();
  if (m_heard) *heardAt = m_heardAt;
  return m_heard;
}

void FileDriverListener::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

namespace {

// The file the driver writes into while it plays: a fresh one beside m_path (".NAME.XXXXXX"), which
// takes the name only once the piece has ended. -1 until the driver has made it.
int OpenFreshFile(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix = "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return -1;
  int fd = -1;
  while (const dirent* entry = fd < 0 ? readdir(dir) : nullptr)
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
      fd = open((folder + "/" + entry->d_name).c_str(), O_RDONLY | O_CLOEXEC);
  closedir(dir);
  return fd;
}

}  // namespace

// Opens the file once the driver has made it, finds its samples behind the header, then reads each
// buffer as it is appended; a sample seen is a sample the driver has taken and written.
void FileDriverListener::Watch() {
  int fd = -1;
  WavLayout layout;
  long at = 0, framesBefore = 0;
  SoundClock::time_point firstBuffer;
  std::vector<unsigned char> pending;
  while (!m_stop) {
    if (fd < 0) fd = OpenFreshFile(m_path);
    if (fd >= 0 && layout.dataStart < 0) {
      unsigned char header[512];
      const long got = ReadAt(fd, 0, header, sizeof header);
      if (got > 0 && ReadWavLayout(header, got, &layout)) at = layout.dataStart;
    }
    if (fd >= 0 && layout.dataStart >= 0) {
      unsigned char buffer[1 << 14];
      const long got = ReadAt(fd, at, buffer, sizeof buffer);
      if (got > 0) {
        at += got;
        pending.insert(pending.end(), buffer, buffer + got);
        const SoundClock::time_point arrived = SoundClock::now();
        if (framesBefore == 0) firstBuffer = arrived;
        const long frameBytes = 2L * layout.channels;
        const long frames = static_cast<long>(pending.size()) / frameBytes;
        std::vector<int16_t> samples(static_cast<size_t>(frames * layout.channels));
        std::memcpy(samples.data(), pending.data(), samples.size() * 2);
        for (long from = 0, loud; from < frames; from = loud + 1) {
          loud = FirstLoudFrame(samples.data() + from * layout.channels, frames - from, layout.channels);
          if (loud < 0) break;
          loud += from;
          // Heard as a player of the stream would: from the first buffer on at the sample rate,
          // and never before the sample is there. The file driver runs ahead of the clock.
          const auto due = std::chrono::duration<double>(static_cast<double>(framesBefore + loud) / layout.rate);
          const SoundClock::time_point at =
              std::max(arrived, firstBuffer + std::chrono::duration_cast<SoundClock::duration>(due));
          if (InTime(at)) {
            m_heardAt = at;
            m_heard = true;
            break;
          }
        }
        if (m_heard) break;
        framesBefore += frames;
        pending.erase(pending.begin(), pending.begin() + frames * frameBytes);
        continue;
      }
    }
    std::this_thread::yield();
  }
  if (fd >= 0) close(fd);
}

bool MonitorListener::Start() {
  m_pipe = RecordMonitor(&m_pid);
  if (m_pipe < 0) return false;
  m_stop = false;
  m_thread = std::thread([this] { Record(); });
  const SoundClock::time_point deadline = SoundClock::now() + std::chrono::seconds(10);
  while (m_chunks == 0 && SoundClock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return m_chunks > 0;
}

void MonitorListener::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();  // the pipe has ended with parec
  if (m_pipe >= 0) close(m_pipe);
  m_pipe = -1;
}

void MonitorListener::Record() {
  constexpr long kFrameBytes = 2L * kMonitorChannels;
  unsigned char buffer[1 << 12];
  long kept = 0;  // bytes of a frame cut at the end of the last read
  while (!m_stop) {
    const ssize_t got = read(m_pipe, buffer + kept, sizeof buffer - static_cast<size_t>(kept));
    if (got <= 0) break;
    const SoundClock::time_point arrived = SoundClock::now();
    const long bytes = kept + got, frames = bytes / kFrameBytes;
    int16_t samples[sizeof buffer / 2];
    std::memcpy(samples, buffer, static_cast<size_t>(frames * kFrameBytes));
    kept = bytes - frames * kFrameBytes;
    std::memmove(buffer, buffer + frames * kFrameBytes, static_cast<size_t>(kept));
    const long firstLoud = FirstLoudFrame(samples, frames, kMonitorChannels);
    m_quietFrames = firstLoud < 0 ? m_quietFrames + frames : 0;
    for (long from = firstLoud, loud = firstLoud; m_armed && !m_heard && loud >= 0 && from < frames; from = loud + 1) {
      loud = FirstLoudFrame(samples + from * kMonitorChannels, frames - from, kMonitorChannels);
      if (loud < 0) break;
      loud += from;
      // The chunk's last frame came in as it arrived; the loud one as many frames before.
      const auto before = std::chrono::duration<double>(static_cast<double>(frames - 1 - loud) / kMonitorRate);
      const SoundClock::time_point at = arrived - std::chrono::duration_cast<SoundClock::duration>(before);
      if (InTime(at)) {
        m_heardAt = at;
        m_heard = true;
      }
    }
    ++m_chunks;
  }
}

bool MonitorListener::Arm() {
  // A tenth of a second of silence first: nothing of the last press is still on its way.
  const SoundClock::time_point deadline = SoundClock::now() + std::chrono::seconds(5);
  while (m_quietFrames < kMonitorRate / 10) {
    if (SoundClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Rearm();
  m_heard = false;
  m_armed = true;
  return true;
}

bool MonitorListener::Wait(std::chrono::milliseconds timeout, SoundClock::time_point* heardAt) {
  const SoundClock::time_point deadline = SoundClock::now() + timeout;
  while (!m_heard && SoundClock::now() < deadline) std::this_thread::yield();
  m_armed = false;
  if (m_heard) *heardAt = m_heardAt;
  return m_heard;
}
