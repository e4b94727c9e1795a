// Note texts made up from a seed, for the tests that take the engraving and the export over many
// pieces: whole bars of every kind of note (dots, rests, accidentals, grace notes, triplets, slurs)
// in one of a few meters and key signatures, with repeats, endings, segno and coda, and fine. The
// same seed gives the same piece on every run and every build.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "score/NoteFile.h"

struct GeneratedPiece {
  std::vector<KeyPair> key;  // as a note file lists it: code, note step
  int meterNum = 4, meterDen = 4;
  std::string line;  // the note line, code page 1254
  std::string Bytes() const { return NoteFileBytes(key, meterNum, meterDen, line); }
};

// What a piece may hold. `spelled`, when given, says whether a letter (its position in kNoteLetters,
// from 1) may sound under an accidental code (1..8): the piece has such alterations only, in its
// key signature and in its bars.
struct PieceKinds {
  bool slurs = true;             // slurs over pairs of notes
  bool adjacentTriplets = true;  // a triplet group right after another
  bool divisions = true;         // the long usuls' bars halved by "/"
  bool outermostLetters = true;  // "Q", "w" and "q", at the ends of the range
  std::function<bool(int letter, int code)> spelled;
};

// The piece of `seed`, about `bars` bars long.
GeneratedPiece GeneratePiece(unsigned seed, int bars = 12, const PieceKinds& kinds = {});
