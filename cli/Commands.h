// The commands of nuv-cli, one file each; cli/main.cpp lists them.
#pragma once

#include <string_view>

#include "ExitStatus.h"
#include "platform/Afx.h"

// One command of nuv-cli: the word after "nuv-cli", its one-line usage, and what it does.
struct CliCommand {
  std::string_view name;
  UINT usage;                         // the string table's usage line, e.g. "nuv-cli info [--json] FILE.nta"
  int (*run)(int argc, char** argv);  // argv[0] is the command's own name
};

extern const CliCommand kInfoCommand;     // cli/Info.cpp
extern const CliCommand kRenderCommand;   // cli/Play.cpp
extern const CliCommand kPlayCommand;     // cli/Play.cpp
extern const CliCommand kImportCommand;   // cli/Import.cpp
extern const CliCommand kEngraveCommand;  // cli/Engrave.cpp
extern const CliCommand kExportCommand;   // cli/Engrave.cpp
