#include "TempFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ExitSignals.h"

const char* TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

FILE* CreateTempFile(char (&path)[kTempPathSize], const char* suffix) {
  const char* dir = TempFolder();
  const int length = std::snprintf(path, kTempPathSize, "%s/nuv-XXXXXX%s", dir, suffix);
  if (length < 0 || length >= kTempPathSize) {
    path[0] = '\0';
    errno = ENAMETOOLONG;
    return nullptr;
  }
  // mkstemps creates the file with O_EXCL and mode 0600: a name that exists already is never reused.
  const int fd = mkstemps(path, static_cast<int>(std::strlen(suffix)));
  if (fd < 0) {
    path[0] = '\0';
    return nullptr;
  }
  RemoveOnExit(path);
  FILE* file = fdopen(fd, "w+b");
  if (!file) {
    close(fd);
    RemoveTempFile(path);
    path[0] = '\0';
  }
  return file;
}

int RemoveTempFile(const char* path) {
  // Removed first: a signal in between finds the file gone already.
  const int result = std::remove(path);
  ForgetOnExit(path);
  return result;
}
