// COkDlg: the stop dialog. It waits while the piece plays; its one button ("&Tamam", Esc, Enter or
// the close box) ends it, and with it the playback. Under the button it shows how far the piece has
// got, elapsed and total time and a bar, and it stays open after the end until the user closes it.
#pragma once

#include "platform/Dialog.h"
#include "platform/ProgressCtrl.h"

class COkDlg : public CDialog {
 public:
  explicit COkDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  // How often the progress is brought up to date while the piece plays.
  static constexpr UINT kProgressTimer = 1;
  static constexpr UINT kProgressMs = 250;

 protected:
  void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowProgress();

  CWnd m_time;
  CProgressCtrl m_progress;
};

// "m:ss / m:ss", the elapsed and the total time of a piece, into `out` of at least 32 bytes.
void FormatPlayTime(char* out, int elapsedMs, int totalMs);
