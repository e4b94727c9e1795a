#include "Nuv.h"

#include "NuvDlg.h"
#include "res/Resources.h"

CNuvApp::CNuvApp() : CWinApp("Nuv") { UseResources(&ProgramResources()); }

BOOL CNuvApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControlsStatic();

  CNuvDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  // No message loop of the application's own: the program ends with its dialog.
  return FALSE;
}
