// The renderer's life between walks: made once with the timeline's room, reset after each reading,
// and handed to a walk at each press; and the walk's one question to the window, at its first bar
// of the second usul.
#include "Renderer.h"

#include "Walk.h"

Renderer::Renderer() {
  // A bar starts at a note, which takes 12 bytes at least; a stroke takes 8 at least.
  timeline.Reserve(kTrackBufSize / 12 + 1, kTrackBufSize / 8);
  tracks.usulChanges.reserve(kTrackBufSize / 12 + 1);
}

void Renderer::Reset(const NoteFile& note) {
  for (int step = 0; step < kNoteSteps; ++step) articulation.curAlter[step] = note.keySig[step];
  articulation.legato = false;
}

bool Renderer::Play(const Score& score, const PlayChoices& choices, RenderPort& port) {
  PlayWalk walk(*this, score, choices, port);
  return walk.Run() == PlayWalk::Step::Finish;
}

bool Renderer::AskSecondMetronome(RenderPort& port) {
  // Only the user changes the fields, and no window of the program takes input while the walk runs
  // (its messages are modal): every later exchange of the walk would read what the first one did.
  // The file writer takes both metronomes as the fields hold them when it writes.
  if (port.ExchangeMetronomes().tempo2 != 0) return true;
  port.ShowRenderMessage(RenderMessage::NoSecondTempo, 0);
  return false;
}
