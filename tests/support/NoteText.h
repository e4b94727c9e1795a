// Note files for the tests of the core: the bytes of a note file, a score read from such bytes by
// the core's own reader and scanner, with no dialog, and a file's bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "score/Score.h"

// A note file: key signature pairs, time signature and note line, with CR LF line ends.
std::string NoteFileBytes(const std::vector<std::pair<int, int>>& keyPairs, int meterNum, int meterDen,
                          std::string_view noteLine);

// The bytes read as a note file, and what reading found wrong.
NoteFile ReadNote(std::string_view bytes, ReadFaults* faults = nullptr);
// The bytes read and measured.
Score ScoreOf(std::string_view bytes);

std::string ReadFileBytes(const std::string& path);
