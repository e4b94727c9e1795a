// The sound output dialog: FluidSynth's drivers listed, the chosen one remembered.
#include "AudioDlg.h"

#include <algorithm>
#include <cstdlib>

#include "ResourceText.h"
#include "platform/mci/Mci.h"
#include "platform/os/Settings.h"
#include "res/Resource.h"

CAudioDlg::CAudioDlg() : CDialog(IDD_AUDIO_DIALOG) {}

BOOL CAudioDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_cmbDriver.SubclassDlgItem(IDC_AUDIO_DRIVER, this);
  m_note.SubclassDlgItem(IDC_AUDIO_NOTE, this);
  m_drivers = ListAudioDrivers();
  for (size_t i = 0; i < m_drivers.size(); ++i)
    m_cmbDriver.AddString((m_drivers[i] + (i == 0 ? ResourceText(IDS_OWN_DRIVER) : "")).c_str());
  // The remembered one, or FluidSynth's own choice.
  const std::string remembered = CurrentSettings().Value(kAudioDriverSetting);
  const auto found = std::find(m_drivers.begin(), m_drivers.end(), remembered);
  if (!m_drivers.empty())
    m_cmbDriver.SetCurSel(found == m_drivers.end() ? 0 : static_cast<int>(found - m_drivers.begin()));
  const char* environment = std::getenv("NUV_AUDIO_DRIVER");
  if (m_drivers.empty())
    m_note.SetWindowText(ResourceText(IDS_NO_FLUIDSYNTH));
  else if (environment && *environment)
    m_note.SetWindowText(
        (std::string("NUV_AUDIO_DRIVER=") + environment + ResourceText(IDS_ENVIRONMENT_FIRST)).c_str());
  return TRUE;
}

void CAudioDlg::OnOK() {
  const int chosen = m_cmbDriver.GetCurSel();
  if (chosen >= 0 && chosen < static_cast<int>(m_drivers.size())) {
    // FluidSynth's own choice is kept as no choice, so that it follows FluidSynth's.
    if (!CurrentSettings().SetValue(kAudioDriverSetting, chosen == 0 ? "" : m_drivers[chosen]))
      MessageBox(ResourceText(IDS_SETTING_NOT_SAVED), ResourceText(IDS_APP_CAPTION), MB_ICONERROR);
  }
  EndDialog(IDOK);
}
