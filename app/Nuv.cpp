#include "Nuv.h"

#include "NuvDlg.h"
#include "ProgramLanguage.h"
#include "platform/mci/Mci.h"

// The settings store may come later (the window system brings its own): UseProgramLanguage() again then.
CNuvApp::CNuvApp() : CWinApp("Nuv") { UseProgramLanguage(); }

BOOL CNuvApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControlsStatic();

  // The sound is made ready while the window comes up and the user chooses a piece, so that the
  // first press sounds as soon as the later ones.
  PrepareSequencer();
  CNuvDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  // A preparation still under way ends before the program does, not in the middle of its exit,
  // and so does the audio output kept open for another press.
  WaitForSequencerPreparation();
  CloseSequencerOutput();
  // No message loop of the application's own: the program ends with its dialog.
  return FALSE;
}
