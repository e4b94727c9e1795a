// The front's hand-over to its twin: the rule, and the exec. See HandOver.h.
#include "HandOver.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Session.h"
#include "import/ScoreImport.h"

// NUV_TWIN_FROM_BINDIR, from the build: the helper programs' folder relative to the programs' one.

bool NeedsRuntimeLibraries(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string_view command = argv[1];
  if (command == "play") return true;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Whatever the argument is (a file, an option's value), a needless hand-over costs only time.
    if (command == "render" && (argument == "--wav" || argument.starts_with("--wav="))) return true;
    if (FormatOfPath(argument) == ScoreFormat::Mxl) return true;
  }
  return false;
}

int HandOverToTwin(char** argv) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    std::fprintf(stderr, "nuv-cli: cannot find %s: /proc/self/exe: %s\n", kTwinName, std::strerror(errno));
    return kExitMessage;
  }
  const std::string_view path(self, static_cast<size_t>(length));
  const std::string folder(path.substr(0, path.rfind('/') + 1));
  const std::string candidates[] = {folder + kTwinName, folder + NUV_TWIN_FROM_BINDIR "/" + kTwinName};
  int error = ENOENT;
  for (const std::string& twin : candidates) {
    execv(twin.c_str(), argv);
    // A twin that is there but cannot run says more than one that is missing.
    if (errno != ENOENT || error == ENOENT) error = errno;
  }
  std::fprintf(stderr, "nuv-cli: this command needs %s, which could not be run (%s): looked for %s and %s\n", kTwinName,
               std::strerror(error), TerminalText(candidates[0]).c_str(), TerminalText(candidates[1]).c_str());
  return kExitMessage;
}
