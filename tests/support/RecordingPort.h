// The core's walk with no dialog: a port that answers the walk's questions as it is told and keeps
// what the walk said, the music the dialog starts with, and a note file's bytes walked into the track
// buffers and read back note by note.
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "render/Renderer.h"
#include "score/UsulIdentifier.h"
#include "support/Midi.h"

class RecordingPort : public RenderPort {
 public:
  Metronomes metronomes = {90, 0};  // what the fields answer
  std::vector<std::pair<RenderMessage, int>> messages;
  int exchanges = 0;  // how often the walk asked for the metronomes

  void ShowRenderMessage(RenderMessage message, int bar) override { messages.emplace_back(message, bar); }
  Metronomes ExchangeMetronomes() override {
    ++exchanges;
    return metronomes;
  }
};

// The music of the dialog's start: aheng "Mansur" (12 semitones up), the first instrument
// ("Elektrobas (pes)") an octave below the second; the kudüm plays each usul the identification found
// alone in its family, and nothing where the user would have to choose.
PlayChoices StartChoices(const UsulIdentification& found);

struct WalkedPiece {
  bool finished = false;  // the walk got to the file writer
  std::vector<MelodyNote> melody[2];
  std::vector<KudumStroke> kudum[2];  // buffers 2 and 3
};

// The track buffers as they stand, note by note.
WalkedPiece ReadTracks(const Renderer& renderer, bool finished);

// Reads (the trailer too), measures and identifies the note file's bytes into `score`, and walks it with `renderer`
// and `port`, with the start's choices changed by `choose`.
WalkedPiece WalkNoteFile(Renderer& renderer, Score& score, std::string_view bytes, RecordingPort& port,
                         const std::function<void(PlayChoices&)>& choose = {});
