// The words for what importing a score found: its faults and what it approximated, from the
// string table.
#pragma once

#include <string>

#include "import/ImportFault.h"
#include "import/NoteTextBuilder.h"

// The message (UTF-8, ending in a line feed) that names the fault.
std::string ImportFaultText(const ImportError& error);

// One short line of what was approximated and how often; empty when nothing was.
std::string ApproximationText(const Approximations& approximations);
