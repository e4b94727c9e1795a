// The score window follows the piece that plays: the view asks often which note sounds, and the
// written bars find it from the player's position in the timeline. A click on a note while it plays
// goes to the next time its bar is played (through the practice player); while nothing plays, the
// piece plays from the first time that bar is played, with the span as it was kept for later.
#include "NuvDlg.h"
#include "platform/ScoreView.h"

void CNuvDlg::BeginScoreFollow() {
  m_playing = true;
  ScoreView* view = CurrentScoreView();
  if (!view) return;
  view->SetFollow([this, view] {
    const SequencerProgress progress = m_playPosition ? m_playPosition() : GetSequencerProgress();
    view->LightNote(m_scoreEngraver.Written().SoundingNote(m_renderer.timeline, progress.tick));
  });
}

void CNuvDlg::EndScoreFollow() {
  m_playing = false;
  if (ScoreView* view = CurrentScoreView()) {
    view->SetFollow({});
    view->LightNote(-1);
  }
}

void CNuvDlg::OnScoreNoteClicked(int textPos) {
  const WrittenBars& written = m_scoreEngraver.Written();
  const int bar = written.BarOf(textPos);
  if (bar < 0) return;
  if (m_playing) {
    const int played = written.PlayedBar(m_renderer.timeline, bar, m_practice.CurrentBar());
    if (played > 0) m_practice.GoToBar(played);
    return;
  }
  // Only where a press of "Nuv" would be taken: no other window of ours is waiting.
  if (!m_fileLoaded || GetActiveModalWindow() != m_hWnd) return;
  m_startWrittenBar = bar;
  OnPlay();
  m_startWrittenBar = -1;
}
