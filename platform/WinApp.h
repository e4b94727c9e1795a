// CWinApp: the application object, which starts the program and holds its main window.
#pragma once

#include "Wnd.h"

class CWinApp {
 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  HICON LoadIcon(UINT id) const;

  LPCTSTR m_pszAppName;  // the caption of the framework's own message boxes
  CWnd* m_pMainWnd = nullptr;

 private:
  CWinApp* m_previous;  // the application object again once this one goes
};

CWinApp* AfxGetApp();  // the application object constructed last, nullptr before

// Start-up calls of the framework. This platform hosts no controls of other programs and draws
// every control in its own style, so both have nothing to set up.
inline void AfxEnableControlContainer() {}
inline BOOL Enable3dControlsStatic() { return TRUE; }
