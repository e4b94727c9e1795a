// One input of the fuzz targets (fuzz/), and of the test that replays their inputs: the bytes become
// a note file that a scripted user reads through the real dialog, and, for the Play command, also
// the settings the user picks and types before pressing "&Nuv" with the sequencer capturing the file.
// Everything the program answers is checked; what is wrong comes back as text. No GoogleTest here:
// the fuzz targets are built without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Nuv.h"

// An input of the Play command starts with this many bytes of settings (see PlaySettings in
// FuzzInput.cpp); the note file is the rest. A shorter input has the missing bytes as 0.
constexpr size_t kPlaySettingsSize = 18;

// The settings bytes that keep the dialog's defaults and pick the first usul of each list.
std::string DefaultPlaySettings();

class FuzzRun {
 public:
  FuzzRun();   // its folders, under $TMPDIR or /tmp
  ~FuzzRun();  // gone, with what is in them
  FuzzRun(const FuzzRun&) = delete;
  FuzzRun& operator=(const FuzzRun&) = delete;

  // Each returns "" when the program answered as it should, else what went wrong.
  std::string Read(const uint8_t* data, size_t size);
  std::string Play(const uint8_t* data, size_t size);

 private:
  std::string WriteNoteFile(const uint8_t* data, size_t size) const;

  CNuvApp m_app;  // the program's resources, for the dialogs it opens
  std::string m_root;
  std::string m_notes;  // the note file
  std::string m_tmp;    // $TMPDIR while an input runs: the program's temporary files
  std::string m_out;    // the file the sequencer captures
};

// "" when `bytes` is a well-formed Standard MIDI File as the Play command writes it: the header of
// format 1 with five tracks at 240 ticks per quarter note, then five track chunks whose lengths
// match, every event decodes (deltas of at most four bytes, data bytes below 128, no running
// status), and every track ends with its only End of Track. Else what is wrong.
std::string CheckMidiFile(const std::string& bytes);
