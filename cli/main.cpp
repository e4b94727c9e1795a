// nuv-cli: the program's dialog without windows, for the terminal and the tests. The first argument
// names the command; the command takes the rest.
#include <cstdio>
#include <string_view>

#include "Commands.h"

namespace {

const CliCommand* const kCommands[] = {&kInfoCommand, &kRenderCommand, &kPlayCommand, &kImportCommand};

int CommandLineError() {
  std::fputs("usage: nuv-cli COMMAND ARGUMENTS (commands:", stderr);
  for (const CliCommand* command : kCommands)
    std::fprintf(stderr, " %.*s", static_cast<int>(command->name.size()), command->name.data());
  std::fputs(")\n", stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return CommandLineError();
  for (const CliCommand* command : kCommands)
    if (command->name == argv[1]) return command->run(argc - 1, argv + 1);
  return CommandLineError();
}
