// COkDlg: the stop dialog. It waits while the piece plays; its one button ("&Tamam", Esc, Enter or
// the close box) ends it, and with it the playback.
#pragma once

#include "platform/Dialog.h"

class COkDlg : public CDialog {
 public:
  explicit COkDlg(CWnd* parent = nullptr);
};
