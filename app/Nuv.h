// CNuvApp: the application object. It runs the main dialog, and the program ends when it closes.
#pragma once

#include "platform/WinApp.h"

class CNuvApp : public CWinApp {
 public:
  CNuvApp();
  BOOL InitInstance() override;
};

extern CNuvApp theApp;
