// PlayOutput: where the Play command hands the MIDI file it made, as the dialog's owner chooses.
// The sequencer plays it (the program's own use); or, with no sound, it is written to a file just
// as the sequencer would have been given it, or kept in memory for the owner to write itself
// (nuv-cli render). Either way the stop dialog opens once the file is handed over; with nothing
// playing it closes at its first look.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "render/MidiFileWriter.h"

struct PlayOutput {
  enum class Kind { Sequencer, File, Memory };
  Kind kind = Kind::Sequencer;
  std::string path;  // File: where the file played goes
  // Memory: the file of the last press, empty when it made none. Its pieces refer to the renderer's
  // track buffers, as the writer left them: the owner writes them out before the next press.
  MidiFilePieces midi;
  int fileError = 0;  // File: the errno of the last write that failed, 0 when none did

  // Whether anything shows the piece as it plays: a memory output's owner only writes the file, so
  // its walk keeps no timeline for the player's view.
  bool ShowsPiece() const { return kind != Kind::Memory; }
  std::vector<unsigned char> Bytes() const { return midi.Joined(); }  // Memory: the file in one block

  static PlayOutput Sequencer() { return {}; }
  static PlayOutput File(std::string path) {
    PlayOutput output;
    output.kind = Kind::File;
    output.path = std::move(path);
    return output;
  }
  static PlayOutput Memory() {
    PlayOutput output;
    output.kind = Kind::Memory;
    return output;
  }
};
