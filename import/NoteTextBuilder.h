// The note-text builder: a piece read from another format (ScorePiece.h) written as Nuv's note text and
// note file header, with the letters and accidentals that sound nearest its pitches and the duration
// symbols that keep every measure's exact length. What could not be written as it stands is counted.
#pragma once

#include <string>

#include "import/ScorePiece.h"
#include "score/NoteFile.h"

// What was changed on the way, by kind and how often (app/ImportText.h says it in words).
struct Approximations {
  int notesSplit = 0;     // values no symbol holds, written as tied notes
  int valuesRounded = 0;  // durations moved to the 1/64 grid
  int graceNotesDropped = 0;
  int voiceNotesDropped = 0;   // chord notes below the top one, other voices and parts
  int octavesMoved = 0;        // pitches outside F2 to F5 as Nuv writes them
  int accidentalsRounded = 0;  // pitches more than a comma from the nearest letter and accidental
  int measuresCompleted = 0;   // a pickup or a short last measure filled with rests
  int notesUnread = 0;         // notes whose pitch or duration could not be read, left out
  int firstUnreadBar = 0;      // the bar of the first of these, from 1
};

// The longest note text built: twice what the note line holds, so that a piece a little too long is
// told by how much, and one that multiplies (a value of many tied symbols, again and again) stops.
constexpr size_t kMaxBuiltText = 2 * static_cast<size_t>(kMaxNoteLen);

struct BuiltScore {
  // Key signature codes per note step index (that of kNoteLetters modulo 7), the time signature
  // and the note text; no text when it does not fit a note file (`fit` says why).
  NoteFile file;
  NoteTextFit fit;
  std::string title;
  int tempo1 = 0;            // quarter notes per minute of the first usul, 0 when the source gives none
  int tempo2 = 0;            // of the second usul, where the piece changes to one
  std::string usul1, usul2;  // the usul names the source gives, as it spells them
  Approximations approximations;
  bool tooLong = false;  // the text passed kMaxBuiltText and was not kept
};

BuiltScore BuildNoteText(const ScorePiece& piece);

// The letter (position in kNoteLetters) and accidental code (0 for none, else the position in
// kAccidentals) that Nuv plays nearest `cents` (Nuv's own pitch, MIDI key × 100); `step` (0 C .. 6 B,
// or -1) decides between two that sound alike. Exposed for the tests.
struct SpelledPitch {
  int letter = 0;
  int accidental = 0;
  double cents = 0;  // as Nuv plays it
};
SpelledPitch NearestSpelling(double cents, int step);
// The pitch Nuv plays for a letter and accidental, in cents.
double PlayedCents(int letter, int accidental);
