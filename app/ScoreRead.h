// What the read command asks of a note text made from a score of another format.
#pragma once

#include <string>

#include "score/NoteFile.h"

// "" when the note text fits the note line and the bar table as a note file's would (CheckNoteText);
// else the message that refuses it (the piece is never cut).
std::string NoteTextTooLong(const NoteTextFit& fit);
