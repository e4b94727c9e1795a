#include "Played.h"

#include <algorithm>
#include <cstdio>

#include "platform/mci/Mci.h"

std::vector<MelodyNote> MelodyNotes(const std::vector<TrackEvent>& events) {
  std::vector<MelodyNote> notes;
  for (size_t i = 0; i < events.size(); ++i) {
    if ((events[i].status & 0xF0) != 0xE0) continue;
    if (i + 2 >= events.size()) {
      ADD_FAILURE() << "a pitch bend without its note";
      break;
    }
    const TrackEvent& start = events[i + 1];
    const TrackEvent& end = events[i + 2];
    EXPECT_EQ(events[i].delta, 0) << "note " << notes.size();
    EXPECT_EQ(end.status & 0xF0, 0x80) << "note " << notes.size();
    const bool rest = (start.status & 0xF0) == 0x80;
    notes.push_back({rest ? 0 : start.data1, events[i].data2, start.delta, start.delta + end.delta, start.data2});
    i += 2;
  }
  return notes;
}

std::vector<KudumStroke> KudumStrokes(const std::vector<TrackEvent>& events) {
  std::vector<KudumStroke> strokes;
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    if (events[i].status != 0x99) continue;
    EXPECT_EQ(events[i + 1].status, 0x89);
    strokes.push_back({events[i].data1, events[i].data2, events[i].delta, events[i].delta + events[i + 1].delta});
    ++i;
  }
  return strokes;
}

long TotalTicks(const std::vector<MelodyNote>& notes) {
  long total = 0;
  for (const MelodyNote& note : notes) total += note.ticks;
  return total;
}

long TotalTicks(const std::vector<KudumStroke>& strokes) {
  long total = 0;
  for (const KudumStroke& stroke : strokes) total += stroke.ticks;
  return total;
}

PlayedPiece ReadPlayedFile(const std::string& file) {
  PlayedPiece piece;
  piece.file = file;
  piece.written = !file.empty();
  const std::vector<Chunk> chunks = Chunks(file);
  if (chunks.size() != 6) {
    if (piece.written) ADD_FAILURE() << "the file has " << chunks.size() << " chunks";
    return piece;
  }
  for (int t = 0; t < 2; ++t) {
    piece.melody[t] = MelodyNotes(DecodeTrack(chunks[2 + t].body));
    piece.kudum[t] = KudumStrokes(DecodeTrack(chunks[4 + t].body));
  }
  return piece;
}

PlayedPiece PlayNoteFile(DialogSession& session, std::string_view noteFile,
                         const std::function<void(HeadlessWindowSystem&)>& setUp, int presses) {
  const std::string captured = session.dir.Path() + "/played.mid";
  std::remove(captured.c_str());
  size_t readMessages = 0;
  session.QueueRead(noteFile);
  session.user.Do([&](HeadlessWindowSystem& user) { readMessages = user.Messages().size(); });
  if (setUp) setUp(session.user);
  for (int i = 0; i < presses; ++i) {
    session.user.Press(IDC_PLAY);
    session.user.PressEscape();  // the stop dialog, if the piece got that far
  }
  session.dlg.m_playOutput = PlayOutput::File(captured);
  session.Run();

  PlayedPiece piece = ReadPlayedFile(ReadFileBytes(captured));
  const std::vector<ShownMessage>& all = session.user.Messages();
  piece.messages.assign(all.begin() + static_cast<long>(std::min(readMessages, all.size())), all.end());
  return piece;
}

long RealPlaybackTest::StopDialogs() const {
  const std::vector<int>& shown = session.user.DialogsShown();
  return std::count(shown.begin(), shown.end(), IDD_OK_DIALOG);
}
