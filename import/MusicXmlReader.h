// The MusicXML reader: a partwise score (MusicXML 3.0 or 4.0), as a file of its own or inside a
// compressed .mxl container, into a piece. One part is read: the first that holds notes, or the
// one asked for.
#pragma once

#include <string>
#include <string_view>

#include "import/ImportFault.h"
#include "import/ScorePiece.h"

// Fills piece and returns no fault on success; else what is wrong, and piece is not to be used.
// part: 1 for the first part, …; 0 for the first with notes. The bytes are taken over: the XML is
// parsed in place.
ImportError ReadMusicXml(std::string bytes, ScorePiece& piece, int part = 0);
// The same for a .mxl container: the score its META-INF/container.xml names as the root file.
ImportError ReadMxl(std::string_view bytes, ScorePiece& piece, int part = 0);

// The alteration in cents of a MusicXML accidental name, with a found flag; for the tests.
bool AccidentalCents(std::string_view name, double& cents);
