// A note file read and played through the real dialog, with the file the Play command writes
// captured and read back note by note.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Midi.h"
#include "NuvTest.h"

struct MelodyNote {
  int key;       // 0 for a rest
  int bendByte;  // the pitch bend's most significant byte
  int gap;       // ticks before the note sounds
  int ticks;     // the whole note, gap included
  int velocity;
};

struct KudumStroke {
  int key;
  int velocity;
  int gap;
  int ticks;
};

struct PlayedPiece {
  bool written = false;  // a file reached the sequencer
  std::string file;
  std::vector<MelodyNote> melody[2];  // the two instrument tracks; empty when a track stays empty
  std::vector<KudumStroke> kudum[2];  // the two kudüm tracks
  std::vector<ShownMessage> messages;  // those the Play command showed
};

std::vector<MelodyNote> MelodyNotes(const std::vector<TrackEvent>& events);
std::vector<KudumStroke> KudumStrokes(const std::vector<TrackEvent>& events);
PlayedPiece ReadPlayedFile(const std::string& file);
long TotalTicks(const std::vector<MelodyNote>& notes);
long TotalTicks(const std::vector<KudumStroke>& strokes);

// Reads the note file in `session`, then queues what `setUp` has the user do (pick entries, type
// numbers), presses "&Nuv" and closes the stop dialog at once. Pressing "&Nuv" `presses` times
// plays the piece that often; the result is the last file written.
PlayedPiece PlayNoteFile(DialogSession& session, std::string_view noteFile,
                         const std::function<void(HeadlessWindowSystem&)>& setUp = {}, int presses = 1);
