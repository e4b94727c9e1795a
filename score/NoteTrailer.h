// The note file's trailer: lines of key=value after the note line (code page 1254, as the rest of
// the file) that keep the settings a piece was last played with and what the piece is. A reader
// that stops at the note line never sees them; ReadNoteTrailer (NoteFile.h) reads them, and the
// writer writes them after the note line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TrailerMeter {
  int num = 0;
  int den = 0;
  bool operator==(const TrailerMeter&) const = default;
};

// What the trailer holds; a key the file does not give stays empty. Names are the entries of the
// dialog's lists as the file spells them; numbers are whole numbers as written, not yet held
// against any range (that is the dialog's, which knows its fields).
struct NoteTrailer {
  std::optional<std::string> usul1{}, usul2{};  // the usul selectors' entries
  std::optional<int> tempo1{}, tempo2{};        // the metronomes
  std::optional<TrailerMeter> meter2{};         // the second usul's time signature, "4/4"
  std::optional<std::string> aheng{}, inst1{}, inst2{};
  std::optional<int> volume1{}, volume2{}, kudumVolume{};
  std::optional<std::string> title{}, composer{}, makam{}, form{}, source{};
  // Lines of keys this program does not know, as read and in their order: kept, so that a file
  // written back keeps them, and otherwise passed over.
  std::vector<std::pair<std::string, std::string>> unknown{};

  bool operator==(const NoteTrailer&) const = default;
};

// What was wrong with a trailer line; only the first such line is told, and none stops the note.
enum class TrailerFault {
  None,
  NotASetting,   // no "=" in the line, or nothing before it
  BadValue,      // a number or a time signature that is none; the key stays empty
  LineTooLong,   // more than kMaxHeaderLine characters: the trailer is read no further
  TooManyLines,  // more than kMaxTrailerLines lines: those past them are not read
  ReadError,     // the stream failed: what came before it is kept
};
struct TrailerRead {
  TrailerFault fault = TrailerFault::None;
  int line = 0;  // of the first fault, counted from the line after the note line as 1
};

constexpr int kMaxTrailerLines = 256;

// One line, without its line end, into `trailer`: a known key sets its value (a later line of the
// same key replaces it, unless its value is none), an unknown one is kept; an empty line is
// passed over.
TrailerFault SetTrailerLine(NoteTrailer& trailer, std::string_view line);

// The trailer's lines, each ended by CR LF: the known keys in a fixed order, then the unknown ones.
// A line end inside a value would end its line early, so each is written as a blank.
std::string TrailerBytes(const NoteTrailer& trailer);
