// The front's hand-over to its twin: the rule, and the exec. See HandOver.h.
#include "HandOver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "ExitStatus.h"
#include "Said.h"
#include "Terminal.h"
#include "app/ProgramLanguage.h"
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
    const ScoreFormat format = FormatOfPath(argument);
    if (format == ScoreFormat::Mxl || format == ScoreFormat::MusicXml) return true;
  }
  return false;
}

int HandOverToTwin(char** argv) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    const int error = errno;
    UseProgramLanguage();  // said before the application, which picks the language, is made
    Complain(IDS_CLI_NO_SELF, kTwinName, SystemReason(error));
    return kExitMessage;
  }
  const std::string_view path(self, static_cast<size_t>(length));
  const std::string folder(path.substr(0, path.rfind('/') + 1));
  const std::string candidates[] = {folder + kTwinName, folder + NUV_TWIN_FROM_BINDIR "/" + kTwinName};
  // A front put where its twin belongs (a copy, a link) would hand over to itself for ever.
  struct stat own = {};
  const bool known = stat(std::string(path).c_str(), &own) == 0;
  int error = ENOENT;
  bool itself = false;
  for (const std::string& twin : candidates) {
    struct stat info = {};
    if (known && stat(twin.c_str(), &info) == 0 && info.st_dev == own.st_dev && info.st_ino == own.st_ino) {
      itself = true;
      continue;
    }
    execv(twin.c_str(), argv);
    // A twin that is there but cannot run says more than one that is missing.
    if (errno != ENOENT || error == ENOENT) error = errno;
  }
  UseProgramLanguage();
  const std::string why = itself && error == ENOENT ? ResourceText(IDS_CLI_TWIN_IS_SELF) : SystemReason(error);
  Complain(IDS_CLI_NO_TWIN, kTwinName, why, TerminalText(candidates[0]), TerminalText(candidates[1]));
  return kExitMessage;
}
