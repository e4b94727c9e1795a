#include "OkDlg.h"

#include <cstdio>

#include "platform/mci/Mci.h"
#include "res/Resource.h"

COkDlg::COkDlg(CWnd* parent) : CDialog(IDD_OK_DIALOG, parent) {}

BEGIN_MESSAGE_MAP(COkDlg, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL COkDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_time.SubclassDlgItem(IDC_PLAY_TIME, this);
  m_progress.SubclassDlgItem(IDC_PLAY_PROGRESS, this);
  ShowProgress();
  SetTimer(kProgressTimer, kProgressMs);
  return TRUE;
}

void COkDlg::OnTimer(UINT_PTR id) {
  if (id == kProgressTimer) ShowProgress();
}

void COkDlg::ShowProgress() {
  const SequencerProgress progress = GetSequencerProgress();
  // Sound that can no longer be heard is not waited for: the Play command says why. The timer runs
  // on, so that a failure found before the dialog's loop began ends it at the next tick.
  if (progress.failure != OutputFailure::None) {
    EndDialog(IDCANCEL);
    return;
  }
  // Over once the player has read the file and stopped: the whole piece has been played, and the
  // dialog waits, unchanging, for the user.
  const bool over = !progress.playing && progress.totalMs > 0;
  const int elapsedMs = over ? progress.totalMs : progress.elapsedMs;
  char time[32];
  FormatPlayTime(time, elapsedMs, progress.totalMs);
  if (m_time.GetWindowText() != time) m_time.SetWindowText(time);
  if (progress.totalMs > 0) {
    int lower = 0, upper = 0;
    m_progress.GetRange(lower, upper);
    if (lower != 0 || upper != progress.totalMs) m_progress.SetRange32(0, progress.totalMs);
    m_progress.SetPos(elapsedMs);
  }
  if (over) KillTimer(kProgressTimer);
}

void FormatPlayTime(char* out, int elapsedMs, int totalMs) {
  const int elapsed = elapsedMs / 1000, total = totalMs / 1000;
  std::snprintf(out, 32, "%d:%02d / %d:%02d", elapsed / 60, elapsed % 60, total / 60, total % 60);
}
