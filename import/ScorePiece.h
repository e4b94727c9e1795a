// The piece as a score of another format gives it, before it becomes note text: measures of notes
// and rests with exact pitches and durations, and the marks that steer the playing order. The
// readers fill it; the note-text builder (NoteTextBuilder.h) writes it out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "score/NoteFile.h"

// Durations and positions in parts of a whole note: a grid on which every duplet, triplet and
// quintuplet value down to the 256th, and tuplets of 7, 9, 11 and 13, fall exactly. Readers put what
// their format gives on it; at most kMaxWholeNotes whole notes in one note, so that sums stay small.
using Duration = std::int64_t;
constexpr Duration kWhole = 256LL * 27 * 25 * 7 * 11 * 13;
constexpr Duration kMaxWholeNotes = 64;

// The most notes and measures a reader keeps: each written note takes two characters of the note
// line and each measure one, so a piece of more is refused before it is written out, and a score
// that multiplies itself (the previous measure again, and again) takes no more memory than this.
constexpr size_t kMaxPieceItems = 2 * static_cast<size_t>(kMaxNoteLen);

// One comma of the 53-tone division that the music's theory, and Nuv's accidentals, are made of.
constexpr double kCommaCents = 1200.0 / 53;

// The step (0 C .. 6 B) of a Western letter, -1 for any other character.
constexpr int StepOf(char letter) {
  constexpr std::string_view kLetters = "CDEFGAB";
  const size_t at = kLetters.find(letter);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// A note or a rest. The pitch is the written one, in cents above MIDI key 0 (A4 is 6900), in the
// source's own tuning; tuplets are in the duration itself (an eighth of a triplet is 1/12).
struct PieceNote {
  bool rest = false;
  bool grace = false;  // takes no time of its own: Nuv's grace note before the next note
  double cents = 0;
  int step = -1;            // the written letter, 0 (C) to 6 (B), when the source names one
  Duration duration = 0;    // 0 for a grace note
  bool tiedToNext = false;  // the next note of the same pitch continues this one
};

// A measure and what stands at its start and its end.
struct PieceMeasure {
  std::vector<PieceNote> notes;
  int beats = 0, beatType = 0;  // a time signature that starts here; 0 when it does not change
  std::string usul;             // an usul named to start here, as the source spells it
  int tempo = 0;                // quarter notes per minute from here on; 0 when not given
  bool repeatStart = false, repeatEnd = false;
  int repeatTimes = 2;        // how often the section a repeat end closes is played
  int ending = 0;             // the first number of the ending (volta) this measure belongs to, 0 for none
  unsigned endingPasses = 0;  // the passes it is played on: bit N for pass N ("1, 2" is two)
  bool endingStops = false;   // the ending closes with this measure
  bool segno = false;         // the segno stands at the measure's start
  bool coda = false;          // the coda starts here
  bool toCoda = false;        // "to coda" at the measure's end
  bool dalSegno = false;      // "dal segno" at the measure's end
  bool daCapo = false;        // "da capo" at the measure's end
  bool fine = false;          // the piece ends here on the da capo or dal segno pass
};

// Everything the readers leave out, counted for the user.
struct PieceDrops {
  int graceNotes = 0;      // grace notes before one note, past the last; grace notes before a rest
  int chordNotes = 0;      // notes below the top note of a chord
  int voiceNotes = 0;      // notes of voices after the first, and of parts not read
  int unreadNotes = 0;     // notes whose pitch or duration is none the program can play
  int firstUnreadBar = 0;  // the bar of the first of these, from 1
};

struct ScorePiece {
  std::string title;
  std::string composer, makam, form;  // as the source spells them; empty when it names none
  // Key signature: the step (0 C .. 6 B) and its alteration in cents; steps not named are natural.
  std::vector<std::pair<int, double>> key;
  std::vector<PieceMeasure> measures;
  PieceDrops drops;

  // A note left out because its pitch or duration cannot be read, in the measure about to be added.
  void DropUnread() {
    if (drops.unreadNotes++ == 0) drops.firstUnreadBar = static_cast<int>(measures.size()) + 1;
  }
};
