// The string table's texts, for the dialogs of the program.
#pragma once

#include "platform/Afx.h"

// A text of the string table, "" when there is none. The table's texts are literals, so the text
// ends with a NUL, and nothing is copied: a message box of the walk allocates nothing.
const char* ResourceText(UINT id);
// Why a call of the system failed (an errno value; 0 as EIO), in the run's language where the
// string table has the reason (IDS_SYSTEM_E*), else as the C library words it. Nothing is allocated.
const char* SystemReason(int error);
