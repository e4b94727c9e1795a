// CNuvApp: the application object. It hands the program's resources to the platform and runs the
// main dialog; the program ends when the dialog closes. Each program's main constructs one.
#pragma once

#include "platform/WinApp.h"

class CNuvApp : public CWinApp {
 public:
  CNuvApp();
  BOOL InitInstance() override;
};
