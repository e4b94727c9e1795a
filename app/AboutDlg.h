// CAboutDlg: the About box, with the program's icon, name and version.
#pragma once

#include "platform/Dialog.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
};
