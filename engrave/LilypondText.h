// The engraving as LilyPond text (2.24): the melody on a treble staff with the Arel–Ezgi–Uzdilek
// accidentals of LilyPond's turkish-makam.ly, printed exactly where the note text writes them, and
// under it the kudüm on a two-line staff, düm below and tek above, strong strokes accented.
#pragma once

#include <string>
#include <vector>

#include "engrave/Engraving.h"

// Where a note of the note text stands in the LilyPond text: what LilyPond's point-and-click links
// of an SVG or PDF name (line from 1, character from 0 in that line).
struct LilypondNote {
  int textPos;
  int line;
  int column;
};

struct LilypondText {
  std::string text;                 // UTF-8
  std::vector<LilypondNote> notes;  // every note, rest and grace note of the melody, in text order
};

LilypondText WriteLilypond(const Engraving& engraving);

// A duration of `length` 384ths of a whole note as LilyPond durations ("2", "8.", …), longest
// first, to be tied; empty when no sum of them gives it.
std::vector<std::string> LilypondDurations(int length);
