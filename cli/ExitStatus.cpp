// The end of a command: the process's end that nuv-cli's main sets, and the usage lines.
#include "ExitStatus.h"

#include <cstdio>

#include "Said.h"
#include "Terminal.h"

namespace {
int (*s_processEnd)(int) = nullptr;
}

void SetProcessEnd(int (*end)(int status)) { s_processEnd = end; }

int EndCommand(int status) { return s_processEnd ? s_processEnd(status) : status; }

int UsageError(UINT usage, std::string_view wrong) {
  if (!wrong.empty()) std::fprintf(stderr, "nuv-cli: %.*s\n", static_cast<int>(wrong.size()), wrong.data());
  std::fputs(Said(IDS_CLI_USAGE, ResourceText(usage)).c_str(), stderr);
  return kExitUsage;
}

int PrintUsage(UINT usage) {
  std::fputs(Said(IDS_CLI_USAGE, ResourceText(usage)).c_str(), stdout);
  return kExitDone;
}

int OutputError(const std::string& path, int error) {
  std::fprintf(stderr, "nuv-cli: %s: %s\n", TerminalText(path).c_str(), SystemReason(error));
  return kExitMessage;
}
