// The end of a command: the process's end that nuv-cli's main sets, and the usage lines.
#include "ExitStatus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Terminal.h"

namespace {
int (*s_processEnd)(int) = nullptr;
}

void SetProcessEnd(int (*end)(int status)) { s_processEnd = end; }

int EndCommand(int status) { return s_processEnd ? s_processEnd(status) : status; }

int UsageError(std::string_view usage, std::string_view wrong) {
  if (!wrong.empty()) std::fprintf(stderr, "nuv-cli: %.*s\n", static_cast<int>(wrong.size()), wrong.data());
  std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitUsage;
}

int PrintUsage(std::string_view usage) {
  std::printf("usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitDone;
}

int OutputError(const std::string& path, int error) {
  std::fprintf(stderr, "nuv-cli: %s: %s\n", TerminalText(path).c_str(), std::strerror(error ? error : EIO));
  return kExitMessage;
}
