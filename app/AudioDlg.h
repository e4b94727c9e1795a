// CAudioDlg: the choice of the sound output, one of FluidSynth's drivers on this machine with its
// own choice first, remembered in the user's settings. The environment's NUV_AUDIO_DRIVER, when
// set, still goes before it, and the dialog says so.
#pragma once

#include <string>
#include <vector>

#include "platform/ComboBox.h"
#include "platform/Dialog.h"

class CAudioDlg : public CDialog {
 public:
  CAudioDlg();
  BOOL OnInitDialog() override;

 protected:
  void OnOK() override;

 private:
  CComboBox m_cmbDriver;
  CWnd m_note;
  std::vector<std::string> m_drivers;  // as the list shows them; the first is FluidSynth's own choice
};
