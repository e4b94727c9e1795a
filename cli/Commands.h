// The commands of nuv-cli, one file each; cli/main.cpp lists them.
#pragma once

#include "Session.h"

extern const CliCommand kInfoCommand;     // cli/Info.cpp
extern const CliCommand kRenderCommand;   // cli/Play.cpp
extern const CliCommand kPlayCommand;     // cli/Play.cpp
extern const CliCommand kImportCommand;   // cli/Import.cpp
extern const CliCommand kEngraveCommand;  // cli/Engrave.cpp
extern const CliCommand kExportCommand;   // cli/Engrave.cpp
