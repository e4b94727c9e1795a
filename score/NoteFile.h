// The note file as reading leaves it: key signature, time signature and the note text, and the
// functions that read it. A note file is bytes (code page 1254): the key signature count n, n+1
// pairs of alteration code and note step, the numerator, the denominator, then one line of note
// text. Lines end in CR LF or LF.
#pragma once

#include <cstdio>

#include "Block.h"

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

  // The character at pos; '\0' before the text and at or beyond its length.
  char At(int pos) const { return pos >= 0 && pos < length ? text[pos] : '\0'; }
};

// What reading found wrong, in the order the reader met it.
struct ReadFaults {
  bool tooManyKeys = false;  // a key signature count above 7
  bool noteLineFailed = false;
};

// Reads the whole file into `note` from its first byte.
ReadFaults ReadNoteFile(FILE* file, NoteFile& note);

// Every digit of the line adds to the value, any minus sign makes it negative, all else is passed
// over. The value wraps at 32 bits. A line longer than kMaxHeaderLine ends there.
int ReadIntLine(FILE* file);

// Stores the line whole in note.text and ends the text with two "@": over the carriage return and
// after it, or, for a line without one, after its last character. Returns the stored length, or -1
// for an empty line, a read error, or a line of more than kMaxNoteLen characters before its line
// feed: such a line is not cut, and reading stops at the first character past the limit.
int ReadNoteLine(FILE* file, NoteFile& note);
