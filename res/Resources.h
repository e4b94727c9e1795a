// The program's resources: its dialog templates, string tables, icon and version information, as
// one table per language for the platform (UseResources; res/Language.h picks the language).
#pragma once

#include "platform/Template.h"
#include "res/Language.h"

// The parts that are the same in every language, for the tools that use one of them on its own.
const IconResource& MainIcon();
VersionInfo ProgramVersion();
