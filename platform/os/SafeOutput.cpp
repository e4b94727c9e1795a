#include "SafeOutput.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ExitSignals.h"

unsigned NewFileMode() {
  // The umask can only be read by setting it; done once, before any file of ours is made.
  static const mode_t mask = [] {
    const mode_t old = umask(022);
    umask(old);
    return old;
  }();
  return 0666 & ~mask;
}

SafeOutput::~SafeOutput() { Abandon(); }

namespace {

// The file a target names: a symbolic link is followed, as the kernel follows it when it opens
// the path, so that the link stays and the file it points at (even one not made yet) takes the
// bytes. False, with errno set, for a loop of links or a link too long to read.
bool FollowLinks(std::string* path) {
  for (int hop = 0; hop < 40; ++hop) {
    char link[PATH_MAX];
    const ssize_t length = readlink(path->c_str(), link, sizeof link);
    if (length < 0) return true;  // not a link (or not there yet): the path itself
    if (static_cast<size_t>(length) == sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string to(link, static_cast<size_t>(length));
    const size_t slash = path->find_last_of('/');
    *path = to.front() == '/' || slash == std::string::npos ? to : path->substr(0, slash + 1) + to;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

bool SafeOutput::Begin(const std::string& target, bool waitForReader) {
  Abandon();
  m_error = 0;
  m_target = target;
  // A device or a pipe (/dev/null, /dev/stdout) is no file to replace: a fresh file renamed over it
  // would put a file in its place. The bytes go to it as they come, by the name as given, which the
  // kernel follows.
  struct stat info = {};
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    const bool now = S_ISFIFO(info.st_mode) && !waitForReader;
    m_fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | (now ? O_NONBLOCK : 0));
    if (m_fd < 0 || (now && fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
      m_error = errno;
      if (m_fd >= 0) close(m_fd);
      m_fd = -1;
      return false;
    }
    m_tempPath = target;
    m_direct = true;
    return true;
  }
  if (!FollowLinks(&m_target)) {
    m_error = errno;
    return false;
  }
  NewFileMode();
  // The same folder, so that the rename stays within one file system and replaces in one step.
  const size_t slash = m_target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : m_target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
  std::string path = folder + "." + name + ".XXXXXX";
  m_fd = mkstemp(path.data());
  if (m_fd < 0) {
    m_error = errno;
    return false;
  }
  m_tempPath = path;
  RemoveOnExit(m_tempPath.c_str());
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool WriteAll(int fd, std::span<const std::span<const unsigned char>> pieces) {
  constexpr size_t kMostPieces = 16;
  if (pieces.size() > kMostPieces) {
    errno = EINVAL;
    return false;
  }
  iovec vector[kMostPieces];
  int count = 0;
  for (const std::span<const unsigned char> piece : pieces)
    if (!piece.empty()) vector[count++] = {const_cast<unsigned char*>(piece.data()), piece.size()};
  // A write that took only part goes on from where it stopped, inside a piece or after it.
  for (iovec* next = vector; count > 0;) {
    const ssize_t written = writev(fd, next, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    for (size_t left = static_cast<size_t>(written); left > 0;) {
      const size_t taken = left < next->iov_len ? left : next->iov_len;
      next->iov_base = static_cast<char*>(next->iov_base) + taken;
      next->iov_len -= taken;
      left -= taken;
      if (next->iov_len == 0) {
        ++next;
        --count;
      }
    }
  }
  return true;
}

bool SafeOutput::Write(const void* data, size_t size) { return WriteAll(m_fd, data, size) || Fail(); }

bool SafeOutput::Write(std::span<const std::span<const unsigned char>> pieces) {
  return WriteAll(m_fd, pieces) || Fail();
}

bool SafeOutput::Commit() {
  if (m_fd < 0) {
    m_error = EBADF;
    return false;
  }
  if (m_direct) {
    const int fd = std::exchange(m_fd, -1);
    Abandon();
    if (close(fd) == 0) return true;
    m_error = errno;
    return false;
  }
  if (fchmod(m_fd, NewFileMode()) != 0) return Fail();
  const int fd = m_fd;
  m_fd = -1;
  if (close(fd) != 0) return Fail();
  if (std::rename(m_tempPath.c_str(), m_target.c_str()) != 0) return Fail();
  ForgetOnExit(m_tempPath.c_str());
  m_tempPath.clear();
  return true;
}

void SafeOutput::Abandon() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (std::exchange(m_direct, false)) {
    m_tempPath.clear();  // the device or pipe itself: nothing to remove
  } else if (!m_tempPath.empty()) {
    unlink(m_tempPath.c_str());
    ForgetOnExit(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

bool SafeOutput::Fail() {
  m_error = errno;
  Abandon();
  return false;
}
