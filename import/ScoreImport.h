// Opening a score of another format: the reader chosen by the file's extension, then the note-text
// builder. What the program does with the result is the read command's (app/ScoreRead.cpp).
#pragma once

#include <string>
#include <string_view>

#include "import/ImportFault.h"
#include "import/NoteTextBuilder.h"

// By the name's extension, in any case: .musicxml and .xml, .mxl, .txt; anything else is a note file.
ScoreFormat FormatOfPath(std::string_view path);

struct ImportResult {
  ImportError error;  // no fault when the score was read
  BuiltScore score;
};

// part: 1 for a MusicXML score's first part, …; 0 for the first that holds notes. name: the file's
// name, which for SymbTr says what the piece is ("makam--form--usul--title--composer").
ImportResult ImportScoreBytes(std::string bytes, ScoreFormat format, int part = 0, std::string_view name = {});
ImportResult ImportScoreFile(const std::string& path, ScoreFormat format, int part = 0);
