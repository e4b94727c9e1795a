// Paths compared by the file they name, and outputs named as folders.
#include "Files.h"

#include <sys/stat.h>

#include "Terminal.h"

namespace {

// Which file a path names: its device and inode when it exists, else those of its folder and its
// name there. Two paths name the same file when these are equal, through links as well.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty when the file exists
  bool known = false;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
  struct stat info = {};
  if (stat(path.c_str(), &info) == 0) {
    identity = {info.st_dev, info.st_ino, "", true};
    return identity;
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (stat(folder.c_str(), &info) == 0)
    identity = {info.st_dev, info.st_ino, slash == std::string::npos ? path : path.substr(slash + 1), true};
  return identity;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  const FileIdentity one = IdentityOf(a), other = IdentityOf(b);
  return one.known && other.known && one == other;
}

std::string SameFileText(const std::string& a, const std::string& b) {
  return "'" + TerminalText(a) + "' and '" + TerminalText(b) + "' are the same file";
}

bool IsFolder(const std::string& path) {
  struct stat info = {};
  return path.ends_with('/') || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

std::string FolderPath(const std::string& path) { return path.ends_with('/') ? path : path + "/"; }
