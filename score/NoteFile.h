// The note file as reading leaves it: key signature, time signature and the note text, and the
// functions that read it. A note file is bytes (code page 1254): the key signature count n, n+1
// pairs of alteration code and note step, the numerator, the denominator, then one line of note
// text. Lines end in CR LF or LF.
#pragma once

#include <cstdio>

constexpr int kNoteTextSize = 1024;
constexpr int kMaxNoteLen = 1020;
constexpr int kNoteSteps = 8;  // alterations are kept per note step, 0..6, and one slot beside them

struct NoteFile {
  int keyCount = 0;
  int keySig[kNoteSteps] = {};  // alteration of the key signature per note step
  int meterNum = 0;
  int meterDen = 0;
  char text[kNoteTextSize] = {};  // code page 1254, ended by two "@"
  int length = 0;                 // characters in text, at most 1020, or -1 when the line failed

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
// over. The value wraps at 32 bits.
int ReadIntLine(FILE* file);

// Stores at most 1020 characters of the line in note.text and ends the text with two "@". Returns
// the stored length, or -1 for an empty line or a read error.
int ReadNoteLine(FILE* file, NoteFile& note);
