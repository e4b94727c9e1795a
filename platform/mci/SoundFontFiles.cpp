// The SoundFont files kept open for the synthesizer, and the readers FluidSynth reads them with:
// small reads (the presets' and instruments' tables, a few bytes each) from a buffer, samples
// straight into FluidSynth's memory, with pread on a descriptor of its own for each reader.
#include "SoundFontFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The kept files, by path. The audio driver's thread opens readers while the sequencer's caller
// may be loading another SoundFont, hence the lock.
class KeptFiles {
 public:
  bool Keep(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (File& file : m_files)
      if (file.path == path) {
        ::close(file.fd);
        file.fd = fd;
        return true;
      }
    m_files.push_back({path, fd});
    return true;
  }
  void Release(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto file = m_files.begin(); file != m_files.end(); ++file)
      if (file->path == path) {
        ::close(file->fd);
        m_files.erase(file);
        return;
      }
  }
  // A descriptor of the reader's own: of the kept file, else of the file as named.
  int OpenReader(const char* path) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (const File& file : m_files)
        if (file.path == path) return fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    }
    return ::open(path, O_RDONLY | O_CLOEXEC);
  }

 private:
  struct File {
    std::string path;
    int fd;
  };
  std::mutex m_mutex;
  std::vector<File> m_files;
};

// Never destroyed: the audio driver's thread may still read through it while the program exits.
KeptFiles& Kept() {
  static KeptFiles& files = *new KeptFiles;
  return files;
}

// One reader: the file's length when it was opened, the position, and a window of the file that
// the small reads are served from.
struct Reader {
  static constexpr long long kWindow = 64 * 1024;
  int fd = -1;
  long long size = 0;
  long long position = 0;
  long long windowStart = 0;
  long long windowLength = 0;
  std::unique_ptr<char[]> window{new char[kWindow]};
};

// Reads `count` bytes at `at`; false when the file ends before them.
bool ReadAt(int fd, char* to, long long count, long long at) {
  while (count > 0) {
    const ssize_t got = pread(fd, to, static_cast<size_t>(count), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    at += got;
    count -= got;
  }
  return true;
}

}  // namespace

bool KeepSoundFontFile(const std::string& path) { return Kept().Keep(path); }

void ReleaseSoundFontFile(const std::string& path) { Kept().Release(path); }

void* OpenSoundFont(const char* path) {
  const int fd = path ? Kept().OpenReader(path) : -1;
  struct stat info = {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto* reader = new Reader;
  reader->fd = fd;
  reader->size = info.st_size;
  return reader;
}

int ReadSoundFont(void* buffer, fluid_long_long_t count, void* handle) {
  auto* reader = static_cast<Reader*>(handle);
  if (count < 0 || reader->position + count > reader->size) return FLUID_FAILED;
  char* to = static_cast<char*>(buffer);
  const long long at = reader->position;
  if (count >= Reader::kWindow) {
    if (!ReadAt(reader->fd, to, count, at)) return FLUID_FAILED;
  } else {
    if (at < reader->windowStart || at + count > reader->windowStart + reader->windowLength) {
      reader->windowStart = at;
      reader->windowLength = std::min(Reader::kWindow, reader->size - at);
      if (!ReadAt(reader->fd, reader->window.get(), reader->windowLength, at)) {
        reader->windowLength = 0;
        return FLUID_FAILED;
      }
    }
    std::memcpy(to, reader->window.get() + (at - reader->windowStart), static_cast<size_t>(count));
  }
  reader->position += count;
  return FLUID_OK;
}

int SeekSoundFont(void* handle, fluid_long_long_t offset, int origin) {
  auto* reader = static_cast<Reader*>(handle);
  const long long from = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? reader->position : reader->size;
  if ((origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) || from + offset < 0 ||
      from + offset > reader->size)
    return FLUID_FAILED;
  reader->position = from + offset;
  return FLUID_OK;
}

fluid_long_long_t TellSoundFont(void* handle) { return static_cast<Reader*>(handle)->position; }

int CloseSoundFont(void* handle) {
  auto* reader = static_cast<Reader*>(handle);
  const int closed = ::close(reader->fd);
  delete reader;
  return closed == 0 ? FLUID_OK : FLUID_FAILED;
}
