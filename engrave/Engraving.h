// The engraving model: the note text as it is written, bar by bar, for a page of music. Notes keep
// the accidentals written before them and the alteration they sound with; repeat, volta, segno,
// coda and fine stay signs where the text has them (the playing order is the renderer's, not this).
// Each bar knows the usul its kudüm plays and that usul's strokes. The LilyPond text
// (LilypondText.h) and the MusicXML export (MusicXmlText.h) are written from it.
#pragma once

#include <string>
#include <vector>

#include "score/Score.h"

// What the engraving is asked for: the chosen usul of each kind of bar, as a catalogue index (-1:
// none, no kudüm line in those bars), and the metronomes in quarter notes per minute (tempo2 for
// the bars of the second usul; 0 when the piece has none), and what the piece is (UTF-8, empty
// for unknown).
struct EngraveSettings {
  int usul1 = -1;
  int usul2 = -1;
  int tempo1 = 90;
  int tempo2 = 0;
  int meter2Den = 0;  // the second usul's denominator where the piece gives it one, else 0
  std::string title;
  std::string composer, makam, form;
};

// Lengths on the page, in 384ths of a whole note: dotted and triplet 64ths are whole numbers.
constexpr int kWholeLength = 384;

// A note, a rest or a grace note.
struct EngravedNote {
  int textPos = 0;   // its duration digit (or "0" of a grace note) in the note text
  int letter = 0;    // position in kNoteLetters, 0 for a rest
  char digit = '4';  // the duration digit as written; '0' for a grace note
  bool dot = false;  // as the renderer plays it: never on a rest
  bool grace = false;
  bool triplet = false;                     // inside "(" … "3"; a rest there plays whole, and is none
  bool slurStart = false, slurEnd = false;  // the first and last note of a group "(" … ")" or "(" … "3"
  int accidental = 0;                       // the accidental code written right before it (1..8), 0 for none
  int alteration = 0;                       // the code in force for its step: the key signature's or the bar's
  int length = 0;                           // 384ths; 0 for a grace note
};

// A sign that stands between the notes of a bar: `at` notes of the bar come before it.
enum class SignKind { Segno, DalSegno, Coda, ToCoda, EndingStart, EndingStop, Division };
struct EngravedSign {
  SignKind kind;
  int at = 0;
  int textPos = 0;
  std::string label;  // an ending's label as written between "[" and the quote
};

// How a bar ends: with no bar symbol (the text's end), a bar line, a repeat's end, or fine.
enum class BarEnd { Open, Single, RepeatEnd, Fine };

struct EngravedBar {
  std::vector<EngravedNote> notes;
  std::vector<EngravedSign> signs;  // in text order
  bool repeatStart = false;         // "{" before its first note
  BarEnd end = BarEnd::Open;
  int endPos = -1;   // the text position of the bar symbol that closes it
  int length = 0;    // 384ths, of its notes
  int usulSide = 0;  // 1 or 2: the usul of the bar table, 0 for a bar with no entry
  int usul = -1;     // catalogue index of the strokes its kudüm plays, -1 for none
};

struct Engraving {
  int keySig[7] = {};  // accidental code per note step index (of kNoteLetters modulo 7)
  int meterNum = 4, meterDen = 4;
  EngraveSettings settings;
  std::vector<EngravedBar> bars;
  std::vector<int> passedOver;  // text positions of symbols that stand where they mean nothing
};

// The note text of `score` as an engraving; score.bars is the bar table ScanMeasures made.
Engraving BuildEngraving(const Score& score, const EngraveSettings& settings);

// One stroke of an usul's cycle, with its length in 384ths of a whole note at the denominator.
struct EngravedStroke {
  char letter;  // abc the low drum (düm), xyz the high one (tek), khg both
  int length;   // 384ths
  bool rest;    // a part of the bar its usul's strokes leave unfilled
};
// The strokes of catalogue entry `usul` in a bar of `barLength` 384ths at `meterDen`: the cycle,
// cut at the bar's end or filled with a rest up to it. Empty for an index outside the catalogue.
std::vector<EngravedStroke> StrokesOfBar(int usul, int meterDen, int barLength);

// The strength of a stroke letter: 3 the loudest (g), 2 strong (a z k), 1 middle (b y h), 0 soft.
int StrokeStrength(char letter);
bool StrokeLow(char letter);   // sounds the low drum: a b c and the both-drum strokes
bool StrokeHigh(char letter);  // sounds the high drum: x y z and the both-drum strokes

// A length as note values to be tied, longest first: 2^-log of a whole note, dotted or not. Empty
// when no sum of values down to the 128th gives it.
struct NoteValue {
  int log;  // 0 whole, 1 half, 2 quarter, … 7 the 128th
  bool dot;
};
std::vector<NoteValue> NoteValuesOf(int length);

// The time signature a bar of `length` 384ths fills, at the denominator `den` or the first finer
// one up to 64 that gives a whole number of beats; false when none does.
bool TimeSignatureOf(int length, int den, int& num, int& outDen);

// The commas (of the 53 to the octave) each accidental code raises (+) or lowers (-) a note.
int AccidentalCommas(int code);
// The written step, 0 C .. 6 B, of a note letter (its position in kNoteLetters).
int LetterStep(int letter);
// The written octave of a letter, in scientific numbering: Nuv's letters are written an octave
// above the key they name, as Turkish scores are (its "L", key 57, is written A4).
int LetterOctave(int letter);
