#include "RecordingPort.h"

#include <string>

#include "support/NoteText.h"

PlayChoices StartChoices(const UsulIdentification& found) {
  PlayChoices choices;
  choices.transposition = 12;
  choices.octaves[0] = -1;
  for (int side = 0; side < 2; ++side) {
    const UsulFamily& family = found.usuls[side].family;
    choices.kudum[static_cast<size_t>(side)] = family.size == 1 ? family.first : kNoUsul;
  }
  return choices;
}

namespace {

std::vector<TrackEvent> TrackOf(const unsigned char* bytes, int length) {
  std::string body(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length > 0 ? length : 0));
  return DecodeTrack(body + Bytes({0x00, 0xFF, 0x2F, 0x00}));
}

}  // namespace

WalkedPiece ReadTracks(const Renderer& renderer, bool finished) {
  WalkedPiece piece;
  piece.finished = finished;
  const TrackBuffers& tracks = renderer.tracks;
  for (int t = 0; t < 2; ++t) piece.melody[t] = MelodyNotes(TrackOf(tracks.bytes[t], tracks.melodyLen));
  piece.kudum[0] = KudumStrokes(TrackOf(tracks.bytes[2], tracks.kudumLen2));
  piece.kudum[1] = KudumStrokes(TrackOf(tracks.bytes[3], tracks.kudumLen));
  return piece;
}

WalkedPiece WalkNoteFile(Renderer& renderer, Score& score, std::string_view bytes, RecordingPort& port,
                         const std::function<void(PlayChoices&)>& choose) {
  TrailerRead trailer;
  score.note = ReadNote(bytes, nullptr, &trailer);
  renderer.Reset(score.note);
  ScanMeasures(score.note, score.bars);
  PlayChoices choices = StartChoices(IdentifyUsuls(score));
  if (choose) choose(choices);
  const bool finished = renderer.Play(score, choices, port);
  return finished ? ReadTracks(renderer, true) : WalkedPiece{};
}
