// The read command: the file dialog, then the note file read, measured and identified by the core,
// the usul selectors filled from what the identification found, and the settings of its trailer.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "NuvDlg.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "score/NameMatch.h"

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

  // Read-only and by the full path: the settings are written to a fresh file that replaces it, so a
  // read-only one reads too. "-" is standard input, as a terminal program takes it.
  const std::string path = fileDialog.GetPathName();
  FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) {
    ShowError(IDS_CANNOT_OPEN, IDS_READ_CAPTION);
    return;
  }
  m_fileLoaded = true;
  SetWindowText((std::string(ResourceText(IDS_TITLE)) + fileDialog.GetFileName()).c_str());

  const ReadFaults faults = ReadNoteFile(file, m_score.note);
  // The trailer ends with the file. Typed at a terminal, the note ends at its note line: nobody
  // types settings after it, and waiting for the end of the input would hold the window.
  TrailerRead trailer;
  if (file != stdin || !isatty(STDIN_FILENO)) trailer = ReadNoteTrailer(file, m_score.note);
  if (file != stdin) std::fclose(file);
  m_notePath = file != stdin && !faults.noteLineFailed ? path : std::string();
  if (faults.tooManyKeys) ShowError(IDS_KEY_FAULT, IDS_READ_CAPTION);
  if (faults.noteLineFailed) {
    ShowError(IDS_NOTE_LINE_FAULT, IDS_READ_CAPTION);
    SetWindowText(ResourceText(IDS_EMPTY_TITLE));
  }
  m_renderer.Reset(m_score.note);

  // Also after a failed note line: the identification then tells the user there is nothing to play.
  ScanMeasures(m_score.note, m_score.bars);
  IdentifyUsuls();
  ApplyTrailer(trailer);
  ShowScore();
}

// The selectors as the identification leaves them; a fault is told where the selectors stand as
// far as the identification got. The usul a score's source names is chosen from its family, and a
// name that chooses it under another name (a slow form, a variant) is told; an usul the source names
// whose beats no usul of the catalogue has is told as what it is, the melody played without kudüm.
void CNuvDlg::IdentifyUsuls(const std::string& named1, const std::string& named2) {
  m_identification = ::IdentifyUsuls(m_score);
  const UsulIdentification& found = m_identification;
  char text[kWsprintfMax];
  ResetToNoKudum(m_cmbUsul1);
  ResetToNoKudum(m_cmbUsul2);
  const std::string* const named[2] = {&named1, &named2};
  std::string playedAs;  // a line for each usul chosen under another name

  const auto tellFault = [&] {
    const std::string& name = *named[found.faultUsul == 2 ? 1 : 0];
    if (found.fault == UsulFault::UnknownUsul && found.faultUsul != 0 && !name.empty()) {
      wsprintf(text, ResourceText(IDS_USUL_NO_PATTERN), name.c_str(), found.faultTimeValue);
      MessageBox(text, ResourceText(IDS_READ_CAPTION), MB_ICONINFORMATION);
      return;
    }
    if (found.fault == UsulFault::NoMeasure)
      wsprintf(text, ResourceText(IDS_NO_MEASURE), found.faultLocation);
    else if (found.fault == UsulFault::BrokenBeat)
      wsprintf(text, ResourceText(IDS_BROKEN_BEAT), found.faultLocation);
    else
      wsprintf(text, ResourceText(IDS_UNKNOWN_USUL), found.faultLocation, found.faultTimeValue);
    ShowError(text, IDS_READ_CAPTION);
  };
  const auto fill = [&](CComboBox& combo, int side) {
    const UsulFamily family = found.usuls[side].family;
    FillSelector(combo, family);
    const std::string& name = *named[side];
    if (name.empty()) return;
    const NamedUsul chosen = FindNamedUsul(name, family);
    if (chosen.index < 0) return;
    combo.SetCurSel(chosen.index - family.first);
    if (chosen.alias.empty()) return;
    wsprintf(text, ResourceText(IDS_USUL_PLAYED_AS), name.c_str(), std::string(chosen.alias).c_str());
    // The same name in both usuls is told once.
    if (playedAs.find(text) == std::string::npos) playedAs += (playedAs.empty() ? "" : "\n") + std::string(text);
  };
  const auto tellPlayedAs = [&] {
    if (!playedAs.empty()) MessageBox(playedAs.c_str(), ResourceText(IDS_READ_CAPTION), MB_ICONINFORMATION);
  };
  if (found.fault != UsulFault::None && found.faultUsul != 2) {
    tellFault();
    return;
  }
  fill(m_cmbUsul1, 0);

  if (!found.HasSecondUsul()) {
    m_tempo2 = 0;
    m_cmbUsul2.ResetContent();
    UpdateData(FALSE);
    tellPlayedAs();
    return;
  }
  if (found.fault != UsulFault::None) {
    tellPlayedAs();
    tellFault();
    return;
  }
  m_tempo2 = 90;
  fill(m_cmbUsul2, 1);
  UpdateData(FALSE);
  tellPlayedAs();
}
