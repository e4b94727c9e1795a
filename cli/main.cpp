// nuv-cli: the program's dialog without windows, for the terminal and the tests. The first argument
// names the command; the command takes the rest. Built twice where it can be: statically linked as
// the front (NUV_CLI_FRONT), and dynamically linked as its twin, which the front hands over to.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Commands.h"
#include "HandOver.h"
#include "Said.h"
#include "Terminal.h"
#include "app/Nuv.h"
#include "platform/Template.h"
#include "platform/os/ExitSignals.h"

namespace {

const CliCommand* const kCommands[] = {&kInfoCommand,   &kRenderCommand,  &kPlayCommand,
                                       &kImportCommand, &kEngraveCommand, &kExportCommand};

void PrintCommands(FILE* to) {
  std::fputs(ResourceText(IDS_CLI_COMMANDS), to);
  for (const CliCommand* command : kCommands) std::fprintf(to, "  %s\n", ResourceText(command->usage));
  std::fputs("  nuv-cli --help | --version\n", to);
}

int CommandLineError(const std::string& wrong) {
  if (!wrong.empty()) std::fprintf(stderr, "nuv-cli: %s\n", wrong.c_str());
  PrintCommands(stderr);
  return kExitUsage;
}

int PrintVersion() {
  std::printf("nuv-cli %s\n", DottedVersion(ResourceVersionInfo().productVersion).c_str());
  return kExitDone;
}

// What could not be written to standard output is a failure, as for any program that prints.
int FlushedStatus(int status) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
    std::fprintf(stderr, "nuv-cli: %s: %s\n", ResourceText(IDS_CLI_STANDARD_OUTPUT), SystemReason(errno));
    return status == kExitDone || status == kExitPartly ? kExitMessage : status;
  }
  return status;
}

[[noreturn]] int EndProcess(int status) { std::exit(FlushedStatus(status)); }

int RunCommand(int argc, char** argv) {
  if (argc < 2) return CommandLineError(ResourceText(IDS_CLI_NO_COMMAND));
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintCommands(stdout);
    return kExitDone;
  }
  if (first == "--version") return PrintVersion();
  for (const CliCommand* command : kCommands)
    if (command->name == first) return command->run(argc - 1, argv + 1);
  return CommandLineError(
      Said(first.starts_with("-") ? IDS_CLI_UNKNOWN_OPTION : IDS_CLI_UNKNOWN_COMMAND, TerminalText(first)));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef NUV_CLI_FRONT
  // Before anything is done: the twin does all of it then.
  if (NeedsRuntimeLibraries(argc, argv)) return HandOverToTwin(argv);
#endif
  InstallExitSignals();
  SetProcessEnd(EndProcess);
  CNuvApp app;  // and with it the program's resources, the version among them
  return FlushedStatus(RunCommand(argc, argv));
}
