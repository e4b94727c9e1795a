// What nuv-cli asks of the paths on its command line: which file a path names, whether two name one
// file, and whether an output is named as a folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <tuple>

// Which file a path names: the device and inode of the file it names through its links; for one
// still to be made, the folder it will be made in and its name there, found through a link that
// names no file yet as an output is written through it. False when that folder does not exist.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for a file that exists
  bool operator==(const FileIdentity&) const = default;
  bool operator<(const FileIdentity& other) const {
    return std::tie(device, inode, name) < std::tie(other.device, other.inode, other.name);
  }
};
bool IdentifyFile(std::string path, FileIdentity& identity);

// Whether two paths name one file, by their identities: through symbolic and hard links as well.
bool SameFile(const std::string& a, const std::string& b);
// "'A' and 'B' are the same file", as cp says it, in the run's language.
std::string SameFileText(const std::string& a, const std::string& b);

// An output named as a folder: "DIR/", or a folder that exists; and that folder with its "/".
bool IsFolder(const std::string& path);
std::string FolderPath(const std::string& path);
