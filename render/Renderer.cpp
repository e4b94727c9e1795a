// The renderer's life between walks: made once with the timeline's room, reset after each reading,
// and handed to a walk at each press; and the walk's one question to the window, at its first bar
// of the second usul.
#include "Renderer.h"

#include <cstdint>

#include "Walk.h"

namespace {

// A duration unit never goes below one tick, and never so high that the longest stroke of a bar
// (a six-beat stroke at a denominator of 1: 384 units) would need a delta beyond what a file holds.
constexpr int kMaxUnitTicks = 0x0FFFFFFF / 384;

}  // namespace

Renderer::Renderer() {
  // A bar starts at a note, which takes 12 bytes at least; a stroke takes 8 at least.
  timeline.Reserve(kTrackBufSize / 12 + 1, kTrackBufSize / 8);
}

void Renderer::Reset(const NoteFile& note) {
  for (int step = 0; step < kNoteSteps; ++step) articulation.curAlter[step] = note.keySig[step];
  articulation.legato = false;
}

bool Renderer::Play(const Score& score, const PlayChoices& choices, RenderPort& port) {
  PlayWalk walk(*this, score, choices, port);
  return walk.Run() == PlayWalk::Step::Finish;
}

bool Renderer::TimeSecondUsul(RenderPort& port, int& secondUnit) {
  // Only the user changes the fields, and no window of the program takes input while the walk runs
  // (its messages are modal): every later exchange of the walk would read what the first one did.
  const RenderPort::Metronomes metronomes = port.ExchangeMetronomes();
  if (metronomes.tempo2 == 0) {
    port.ShowRenderMessage(RenderMessage::NoSecondTempo, 0);
    return false;
  }
  const std::uint64_t unitTicks = std::uint64_t{metronomes.tempo1} * kFirstUsulUnitTicks / metronomes.tempo2;
  secondUnit = unitTicks < 1 ? 1 : unitTicks > kMaxUnitTicks ? kMaxUnitTicks : static_cast<int>(unitTicks);
  return true;
}
