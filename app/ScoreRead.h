// What the read command asks of a note text made from a score of another format, and the settings
// it takes from the score.
#pragma once

#include <string>

#include "import/NoteTextBuilder.h"
#include "score/NoteFile.h"

// "" when the note text fits the note line and the bar table as a note file's would (CheckNoteText);
// else the message that refuses it (the piece is never cut).
std::string NoteTextTooLong(const NoteTextFit& fit);

// The settings reading the score leaves, as a note file's trailer holds them: the usuls it names as
// the usul lists show them once identified (or the one usul of a family of one), its tempos and its
// title. A note file written with this trailer reads as the score does.
NoteTrailer ScoreTrailer(const BuiltScore& score);
