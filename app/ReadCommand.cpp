// The read command: the file dialog, then the note file read, measured and identified by the core,
// and the usul selectors filled from what the identification found.
#include <cstdio>
#include <string>

#include "NuvDlg.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"

namespace {

void ResetToNoKudum(CComboBox& combo) {
  combo.ResetContent();
  combo.AddString(ResourceText(IDS_NO_KUDUM));
  combo.SetCurSel(0);
}

// The family's names in catalogue order, then "Kudüm yok". A family of one is chosen at once; from a
// larger one the user must choose, and until then "Kudüm yok" stays current.
void FillSelector(CComboBox& combo, UsulFamily family) {
  combo.ResetContent();
  for (int i = family.first; i < family.first + family.size; ++i)
    combo.AddString(UsulCatalogue[i].name.data());  // the names are NUL-terminated literals
  combo.AddString(ResourceText(IDS_NO_KUDUM));
  if (family.size == 1) {
    combo.SetCurSel(0);
  } else {
    combo.SetCurSel(family.size);
    combo.SetWindowText(ResourceText(IDS_CHOOSE_USUL));
  }
}

}  // namespace

void CNuvDlg::OnRead() {
  CFileDialog fileDialog(TRUE, "nta", nullptr, OFN_HIDEREADONLY, ResourceText(IDS_NOTE_FILTER));
  fileDialog.SetTitle(ResourceText(IDS_READ_CAPTION));
  if (fileDialog.DoModal() != IDOK) return;
  m_pieceName = fileDialog.GetFileName();
  if (ReadScoreFile(fileDialog.GetPathName(), fileDialog.GetFileName())) {
    ShowScore();
    return;
  }

  // Read-only and by the full path: nothing is ever written to a note file, so a read-only one reads too.
  // "-" is standard input, as a terminal program takes it.
  const std::string path = fileDialog.GetPathName();
  FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) {
    ShowError(IDS_CANNOT_OPEN, IDS_READ_CAPTION);
    return;
  }
  m_fileLoaded = true;
  SetWindowText((std::string(ResourceText(IDS_TITLE)) + fileDialog.GetFileName()).c_str());

  const ReadFaults faults = ReadNoteFile(file, m_score.note);
  if (file != stdin) std::fclose(file);
  if (faults.tooManyKeys) ShowError(IDS_KEY_FAULT, IDS_READ_CAPTION);
  if (faults.noteLineFailed) {
    ShowError(IDS_NOTE_LINE_FAULT, IDS_READ_CAPTION);
    SetWindowText(ResourceText(IDS_EMPTY_TITLE));
  }
  m_renderer.Reset(m_score.note);

  // Also after a failed note line: the identification then tells the user there is nothing to play.
  ScanMeasures(m_score.note, m_score.bars);
  IdentifyUsuls();
  ShowScore();
}

// The selectors as the identification leaves them; a fault is told where the selectors stand as
// far as the identification got.
void CNuvDlg::IdentifyUsuls() {
  m_identification = ::IdentifyUsuls(m_score.bars, m_score.note.meterDen);
  const UsulIdentification& found = m_identification;
  char text[kWsprintfMax];
  ResetToNoKudum(m_cmbUsul1);
  ResetToNoKudum(m_cmbUsul2);

  const auto tellFault = [&] {
    if (found.fault == UsulFault::NoMeasure)
      wsprintf(text, ResourceText(IDS_NO_MEASURE), found.faultLocation);
    else if (found.fault == UsulFault::BrokenBeat)
      wsprintf(text, ResourceText(IDS_BROKEN_BEAT), found.faultLocation);
    else
      wsprintf(text, ResourceText(IDS_UNKNOWN_USUL), found.faultLocation, found.faultTimeValue);
    ShowError(text, IDS_READ_CAPTION);
  };
  if (found.fault != UsulFault::None && found.faultUsul != 2) {
    tellFault();
    return;
  }
  FillSelector(m_cmbUsul1, found.usuls[0].family);

  if (!found.HasSecondUsul()) {
    m_tempo2 = 0;
    m_cmbUsul2.ResetContent();
    UpdateData(FALSE);
    return;
  }
  if (found.fault != UsulFault::None) {
    tellFault();
    return;
  }
  m_tempo2 = 90;
  FillSelector(m_cmbUsul2, found.usuls[1].family);
  UpdateData(FALSE);
}
