// Note files for the tests of the core: a score read from a note file's bytes (NoteFileBytes, the
// core's own writer) by the core's own reader and scanner, with no dialog, and a file's bytes.
#pragma once

#include <string>
#include <string_view>

#include "score/Score.h"

// The bytes read as a note file, and what reading found wrong; its trailer too, where `trailer`
// asks for what reading it found.
NoteFile ReadNote(std::string_view bytes, ReadFaults* faults = nullptr, TrailerRead* trailer = nullptr);
// The bytes read and measured.
Score ScoreOf(std::string_view bytes);

std::string ReadFileBytes(const std::string& path);
