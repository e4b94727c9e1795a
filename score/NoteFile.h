// The note file: key signature, time signature and the note text, the one type that reading a
// file and importing a score both leave, and the functions that read it, write it and fill it with
// a note text made in memory. A note file is bytes (code page 1254): the key signature count n,
// n+1 pairs of alteration code and note step, the numerator, the denominator, then one line of
// note text. Lines end in CR LF or LF. Lines of settings may follow the note line (NoteTrailer.h).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Block.h"
#include "NoteTrailer.h"

// A note line of up to 65532 characters, its carriage return included; the buffer keeps four bytes to
// spare for the "@" ends and the look-ahead of the walks.
constexpr int kNoteTextSize = 65536;
constexpr int kMaxNoteLen = 65532;
constexpr int kNoteSteps = 8;  // alterations are kept per note step, 0..6, and one slot beside them

struct NoteText {
  char text[kNoteTextSize];
};

struct NoteFile {
  int keyCount = 0;
  int keySig[kNoteSteps] = {};  // alteration of the key signature per note step
  int meterNum = 0;
  int meterDen = 0;
  Block<NoteText> block = NewBlock<NoteText>();
  char* text = block->text;  // code page 1254, ended by two "@"
  int length = 0;            // characters in text, or -1 when the line failed (see ReadNoteLine)
  NoteTrailer trailer;       // what the lines after the note line keep (ReadNoteTrailer)

  // The character at pos; '\0' before the text and at or beyond its length.
  char At(int pos) const { return pos >= 0 && pos < length ? text[pos] : '\0'; }
  // The text proper, without the "@" ends; empty when the line failed.
  std::string_view Text() const { return length > 0 ? std::string_view(text, length - 1) : std::string_view(); }
};

// What reading found wrong, in the order the reader met it.
struct ReadFaults {
  bool tooManyKeys = false;  // a key signature count above 7
  // The note line, or a header line before it, could not be read; the file is read no further.
  bool noteLineFailed = false;
};

// Reads the header and the note line into `note` from the file's first byte, and no further; the
// trailer is left empty.
ReadFaults ReadNoteFile(FILE* file, NoteFile& note);

// Reads the lines after the note line into note.trailer, after ReadNoteFile: up to the end of the
// file, each ended by CR LF, LF or CR alone, the last also by the end of the file. Nothing for a
// note line that failed (its rest would be taken for settings). A damaged line is passed over; the
// first is told.
TrailerRead ReadNoteTrailer(FILE* file, NoteFile& note);

// Every digit of the line adds to the value, any minus sign makes it negative, all else is passed
// over. The value wraps at 32 bits. A line of more than kMaxHeaderLine characters before its line
// feed (far more than any header line holds: a device, a broken file) is no header line: `tooLong`
// is set, and reading stops at the first character past the limit.
constexpr int kMaxHeaderLine = 4096;
int ReadIntLine(FILE* file, bool& tooLong);

// Stores the line whole in note.text and ends the text with two "@": over the carriage return and
// after it, or, for a line without one, after its last character. Returns the stored length, or -1
// for an empty line, a read error, or a line of more than kMaxNoteLen characters before its line
// feed: such a line is not cut, and reading stops at the first character past the limit.
int ReadNoteLine(FILE* file, NoteFile& note);

// One pair of the key signature as a note file lists it: alteration code, then note step.
using KeyPair = std::pair<int, int>;

// The bytes of a note file: the count (one less than the pairs), the pairs as given, the time
// signature and the note line, each line ended by CR LF.
std::string NoteFileBytes(const std::vector<KeyPair>& keyPairs, int meterNum, int meterDen, std::string_view noteLine);
// The pairs a note file in memory is written with: one for each note step whose alteration is not
// 0, in step order, or the one pair 0 0 when none is.
std::vector<KeyPair> KeyPairs(const NoteFile& note);
// `note` as a file: KeyPairs, its time signature, its text and its trailer.
std::string NoteFileBytes(const NoteFile& note);

// Whether a note text made in memory fits where a note file's would: its line (the text and the
// line end the first "@" stands on) within kMaxNoteLen, its bar symbols within the bar table.
enum class NoteTextLimit { None, LineLength, Bars };
struct NoteTextFit {
  NoteTextLimit limit = NoteTextLimit::None;  // the first one passed
  int count = 0;                              // the line's characters or the bar symbols
  int most = 0;                               // the most of them that is read
};
NoteTextFit CheckNoteText(std::string_view text);

// Stores `text` as ReadNoteLine stores it from a line ended by CR LF. A text that does not fit
// (CheckNoteText) is never cut: nothing is stored, and the length is -1.
NoteTextFit SetNoteText(NoteFile& note, std::string_view text);
