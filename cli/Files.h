// What nuv-cli asks of the paths on its command line: whether two name one file, and whether an
// output is named as a folder.
#pragma once

#include <string>

// Whether two paths name one file: the same device and inode when it exists, else the same folder
// and name; through symbolic and hard links as well.
bool SameFile(const std::string& a, const std::string& b);
// "'A' and 'B' are the same file", as cp says it.
std::string SameFileText(const std::string& a, const std::string& b);

// An output named as a folder: "DIR/", or a folder that exists; and that folder with its "/".
bool IsFolder(const std::string& path);
std::string FolderPath(const std::string& path);
