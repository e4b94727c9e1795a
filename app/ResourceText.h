// The string table's texts, for the dialogs of the program.
#pragma once

#include "platform/Afx.h"

// A text of the string table, "" when there is none. The table's texts are literals, so the text
// ends with a NUL, and nothing is copied: a message box of the walk allocates nothing.
const char* ResourceText(UINT id);
