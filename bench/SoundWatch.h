// Listening to what the program plays, from outside it, for the time-to-sound benchmarks: the
// moment the first sample above -60 dBFS comes out of FluidSynth's "file" driver, or out of a real
// PulseAudio server (a null sink of a server of our own, heard on its monitor source).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

using SoundClock = std::chrono::steady_clock;

// The first frame of 16-bit interleaved samples with a sample above -60 dBFS (|s| > 32.768), or
// -1 when all are quieter.
long FirstLoudFrame(const int16_t* samples, long frames, int channels);

// Runs `work` in a child process and returns what it returns; -1 when the child failed.
double InChild(const std::function<double()>& work);

// Where the file itself starts to sound: the time of its first sample above -60 dBFS when the
// MIDI file is rendered offline by the program's own synthesizer (RenderWavFile, the settings of
// the environment). Runs in a child process, so this one does not load FluidSynth. Negative on
// failure.
double LeadInSeconds(const std::string& midiPath);

// What a listener hears, one press at a time: Arm() before the press, Expect() at the press, then
// Wait() until the first loud sample of the piece has come out, and when. A loud sample heard before
// the piece can sound (before the press and the file's lead-in) is not the piece's: it is left,
// and Early() says that there was one.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual bool Arm() = 0;  // false when the listener cannot listen
  void Expect(SoundClock::time_point notBefore) { m_notBefore = notBefore.time_since_epoch().count(); }
  // True, and the moment the first loud sample came out, once it has; false after `timeout`.
  virtual bool Wait(std::chrono::milliseconds timeout, SoundClock::time_point* heardAt) = 0;
  bool Early() const { return m_early; }

 protected:
  // Whether a loud sample heard at `at` is the piece's; notes it when not.
  bool InTime(SoundClock::time_point at) {
    if (at.time_since_epoch().count() >= m_notBefore) return true;
    m_early = true;
    return false;
  }
  void Rearm() {
    m_notBefore = SoundClock::time_point::max().time_since_epoch().count();
    m_early = false;
  }

 private:
  std::atomic<SoundClock::rep> m_notBefore{SoundClock::time_point::max().time_since_epoch().count()};
  std::atomic<bool> m_early{false};
};

// The file driver's WAV file, read from a thread of its own as it grows: the driver writes each
// buffer as it takes it from the synthesizer. It runs ahead of the clock (a buffer of 1.45 ms each
// millisecond), so a sample counts as heard when a player of the stream, started at its first
// buffer, would play it, or when it is written, whichever comes later.
class FileDriverListener : public Listener {
 public:
  explicit FileDriverListener(std::string path) : m_path(std::move(path)) {}
  ~FileDriverListener() override { Stop(); }
  bool Arm() override;
  bool Wait(std::chrono::milliseconds timeout, SoundClock::time_point* heardAt) override;

 private:
  void Stop();
  void Watch();

  std::string m_path;
  std::thread m_thread;
  std::atomic<bool> m_heard{false}, m_stop{false};
  SoundClock::time_point m_heardAt;
};

// The null sink's monitor of a PulseServer (tests/support/PulseServer.h), recorded by parec into
// a pipe and read by a thread of this process.
// A sample is heard when the chunk holding it arrives, less the frames recorded after it in that
// chunk: what comes late through the server's own buffering counts against the program.
class MonitorListener : public Listener {
 public:
  MonitorListener() = default;
  ~MonitorListener() override { Stop(); }
  bool Start();  // starts parec and waits for its first chunk; false when none came
  void Stop();
  bool Arm() override;  // also waits until the sink has been quiet for a while
  bool Wait(std::chrono::milliseconds timeout, SoundClock::time_point* heardAt) override;

 private:
  void Record();

  pid_t m_pid = -1;
  int m_pipe = -1;
  std::thread m_thread;
  std::atomic<bool> m_stop{false}, m_armed{false}, m_heard{false};
  std::atomic<long> m_chunks{0}, m_quietFrames{0};
  SoundClock::time_point m_heardAt;
};
