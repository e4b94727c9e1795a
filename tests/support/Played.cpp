#include "Played.h"

#include <algorithm>
#include <cstdio>

#include "platform/mci/Mci.h"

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
