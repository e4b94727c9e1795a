// Paths compared by the file they name, and outputs named as folders.
#include "Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Said.h"
#include "Terminal.h"

bool IdentifyFile(std::string path, FileIdentity& identity) {
  struct stat info = {};
  for (int hops = 0; hops < 40; ++hops) {  // as many as the system follows
    if (stat(path.c_str(), &info) == 0) {
      identity = {info.st_dev, info.st_ino, ""};
      return true;
    }
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) break;  // no link: the file itself is to be made
    target[length] = '\0';
    const size_t slash = path.find_last_of('/');
    path = target[0] == '/' || slash == std::string::npos ? std::string(target) : path.substr(0, slash + 1) + target;
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (stat(folder.c_str(), &info) != 0) return false;
  identity = {info.st_dev, info.st_ino, slash == std::string::npos ? path : path.substr(slash + 1)};
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  FileIdentity one, other;
  return IdentifyFile(a, one) && IdentifyFile(b, other) && one == other;
}

std::string SameFileText(const std::string& a, const std::string& b) {
  return Said(IDS_CLI_SAME_FILE, TerminalText(a), TerminalText(b));
}

bool IsFolder(const std::string& path) {
  struct stat info = {};
  return path.ends_with('/') || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

std::string FolderPath(const std::string& path) { return path.ends_with('/') ? path : path + "/"; }
