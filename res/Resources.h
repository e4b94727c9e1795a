// The program's resources: its dialog templates, string table, icon and version information, as
// one table for the platform (UseResources).
#pragma once

#include "platform/Template.h"

const ResourceTable& ProgramResources();

// The parts, for the tools that use one of them on its own.
std::span<const DialogTemplate> DialogTemplates();
std::span<const StringResource> StringTable();
const IconResource& MainIcon();
VersionInfo ProgramVersion();
