// Temporary files of our own: made fresh and exclusively in the user's temporary folder, so that no
// other user's file is ever overwritten and no fixed name is shared between runs. A signal that ends
// the run removes them (ExitSignals.h).
#pragma once

#include <cstdio>

constexpr int kTempPathSize = 4096;

// Creates a new file "nuv-XXXXXX<suffix>" readable and writable by the user alone, in $TMPDIR or,
// when that is unset or empty, in /tmp, and opens it as with mode "w+b". Its path goes into `path`.
// nullptr when no such file can be made; `path` is then empty.
FILE* CreateTempFile(char (&path)[kTempPathSize], const char* suffix);

// The folder CreateTempFile makes its files in.
const char* TempFolder();

// Removes a file made by CreateTempFile (closed by then). 0, or -1 with errno, as remove does.
int RemoveTempFile(const char* path);
