// The SymbTr reader: a piece from the collection's tab-separated text form (UTF-8, one header row of
// column names, one row per note or control code).
#pragma once

#include <string>
#include <string_view>

#include "import/ImportFault.h"
#include "import/ScorePiece.h"

// Fills piece and returns no fault on success; else what is wrong, and piece is not to be used.
ImportError ReadSymbTr(std::string_view bytes, ScorePiece& piece);
