// How the notation's pitches sound: the MIDI key of each note letter, the semitones and bend of each
// accidental, the bend of each pitch class, the pitch of a letter with an accidental, the bytes the
// bends become, and the ahengs the whole piece is played at. The walk plays by these tables, and the
// score importers choose the letter and accidental nearest a pitch by them.
#pragma once

#include <array>
#include <string_view>

// MIDI key per note letter, by its position in kNoteLetters: F2 to F5.
constexpr int kLetterPitch[23] = {0,  41, 43, 45, 47, 48, 50, 52, 53, 55, 57, 59,
                                  60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77};

// Per accidental code (its position in kAccidentals, 0 for none): semitones, and bend units.
constexpr int kAccidentalSemitones[9] = {0, 2, 1, 1, 0, 0, 0, -1, -1};
constexpr int kAccidentalBend[9] = {0, -10, 10, 0, 10, 0, -10, 10, 0};

// Bend units per pitch class of the written key.
constexpr int kPitchClassBend[12] = {-2, -5, -2, -4, 2, -4, -6, -2, -4, 0, -3, 3};

constexpr int kLetterCount = static_cast<int>(sizeof kLetterPitch / sizeof kLetterPitch[0]);
constexpr int kAccidentalCodes = 9;

// The pitch of a written note, before the aheng's transposition: a MIDI key and bend units.
struct WrittenPitch {
  int key;
  int bend;
};

// The pitch of the note letter (its position in kNoteLetters, 1..22) under the accidental code (its
// position in kAccidentals, 0 for none): the letter's key moved by the accidental's semitones, bent
// by the new key's pitch class and by the accidental's commas.
constexpr WrittenPitch PitchOfLetter(int letter, int accidental) {
  const int key = kLetterPitch[letter] + kAccidentalSemitones[accidental];
  return {key, kPitchClassBend[key % 12] + kAccidentalBend[accidental]};
}

// The ahengs, the pitch levels a piece is played at, in the order the aheng selector offers them:
// each with the semitones it moves every written note up by.
struct Aheng {
  std::string_view name;  // as the selector shows it, UTF-8
  int shift;              // semitones
};
constexpr std::array<Aheng, 12> kAhengs = {{
    {"Davud", 9},
    {"Dik Şah", 10},
    {"Şah mabeyn", 11},
    {"Mansur", 12},
    {"Mansur mabeyn", 13},
    {"Kız", 14},
    {"Kız mabeyn (Yıldız)", 15},
    {"Müstahsen", 16},
    {"Sipürde", 17},
    {"Sipürde mabeyn", 18},
    {"Bolaheng", 19},
    {"Bolaheng mabeyn", 20},
}};

// The pitch-bend byte of `bend` units: 64 + trunc(0.7 × bend + 0.5) in IEEE double, kept a data byte
// (0..127) whatever the bend; the melody's bends (-16..13) never reach the limits.
constexpr int BendByteOf(double shifted) {
  if (shifted >= 64.0) return 127;
  if (shifted <= -64.0) return 0;
  return 64 + static_cast<int>(shifted);
}

// Every note takes its byte from this table, worked out when compiling, where the product and the
// sum are each rounded to double as written.
constexpr int kBendTableLow = -128;
constexpr std::array<unsigned char, 256> kBendBytes = [] {
  std::array<unsigned char, 256> bytes{};
  for (int i = 0; i < 256; ++i) {
    const double scaled = 0.7 * (kBendTableLow + i);
    const double shifted = scaled + 0.5;
    bytes[i] = static_cast<unsigned char>(BendByteOf(shifted));
  }
  return bytes;
}();

// Cents of one step of the bend byte: the synthesizer's bend range of two semitones over 64 steps.
constexpr double kBendStepCents = 200.0 / 64;
