// The read command: the file dialog, then the note file read, measured and identified by the core,
// and the usul selectors filled from what the identification found.
#include <cstdio>
#include <string>

#include "NuvDlg.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"

namespace {

constexpr const char* kReadCaption = "Nuv: Nota oku";
constexpr const char* kNoKudum = "Kudüm yok";

// NoMeasure: no measure value, or a third distinct one. BrokenBeat: a measure that is no whole
// number of beats. UnknownUsul: a number of beats that no usul has.
constexpr const char* kNoMeasureMessage =
    "Nota hatali ya da birden fazla usul \ngeckisi (ikiden fazla  farkli usûl) \nvar. Lütfen yazilimi kapatiniz "
    "veya \nkudümsüz olarak icra ediniz.        \n(%d. usûl, önceki ikisinden farkli)";
constexpr const char* kBrokenBeatMessage = "Agir ölcü hatasi var.\nLütfen yazilimi kapatiniz!\n(Bkz.: %d. usûl)";
constexpr const char* kUnknownUsulMessage =
    "Nota hatali ya da ölcüler Türk \nMusikîsi  usullerinden farkli. \nLütfen yazilimi kapatiniz veya "
    "\nkudümsüz olarak icra ediniz.   \n(%d. usûlün toplam ika degeri %d)";

void ResetToNoKudum(CComboBox& combo) {
  combo.ResetContent();
  combo.AddString(kNoKudum);
  combo.SetCurSel(0);
}

// The family's names in catalogue order, then "Kudüm yok". A family of one is chosen at once; from a
// larger one the user must choose, and until then "Kudüm yok" stays current.
void FillSelector(CComboBox& combo, UsulFamily family) {
  combo.ResetContent();
  for (int i = family.first; i < family.first + family.size; ++i)
    combo.AddString(UsulCatalogue[i].name.data());  // the names are NUL-terminated literals
  combo.AddString(kNoKudum);
  if (family.size == 1) {
    combo.SetCurSel(0);
  } else {
    combo.SetCurSel(family.size);
    combo.SetWindowText("Listeden seciniz");
  }
}

}  // namespace

void CNuvDlg::OnRead() {
  CFileDialog fileDialog(TRUE, "nta", nullptr, OFN_HIDEREADONLY, "Nota (*.nta)|*.nta||");
  if (fileDialog.DoModal() != IDOK) return;

  // Read-only and by the full path: nothing is ever written to a note file, so a read-only one reads too.
  FILE* file = std::fopen(fileDialog.GetPathName().c_str(), "rb");
  if (!file) {
    MessageBox("Nota dosyasi acilamadi.\n", kReadCaption, MB_ICONERROR);
    return;
  }
  m_fileLoaded = true;
  SetWindowText(("Nuv - " + fileDialog.GetFileName()).c_str());

  const ReadFaults faults = ReadNoteFile(file, m_score.note);
  std::fclose(file);
  if (faults.tooManyKeys) MessageBox("Donanimda hata var.\n", kReadCaption, MB_ICONERROR);
  if (faults.noteLineFailed) {
    MessageBox("Nota dosyasi cok büyük ya da okunamadi.\n", kReadCaption, MB_ICONERROR);
    SetWindowText("Nuv - [bos]");
  }
  m_renderer.Reset(m_score.note);

  // Also after a failed note line: the identification then tells the user there is nothing to play.
  ScanMeasures(m_score.note, m_score.bars);
  IdentifyUsuls();
}

// The selectors as the identification leaves them; a fault is told where the selectors stand as
// far as the identification got.
void CNuvDlg::IdentifyUsuls() {
  const UsulIdentification found = ::IdentifyUsuls(m_score.bars, m_score.note.meterDen);
  char text[kWsprintfMax];
  ResetToNoKudum(m_cmbUsul1);
  ResetToNoKudum(m_cmbUsul2);

  const auto tellFault = [&] {
    if (found.fault == UsulFault::NoMeasure)
      wsprintf(text, kNoMeasureMessage, found.faultLocation);
    else if (found.fault == UsulFault::BrokenBeat)
      wsprintf(text, kBrokenBeatMessage, found.faultLocation);
    else
      wsprintf(text, kUnknownUsulMessage, found.faultLocation, found.faultTimeValue);
    MessageBox(text, kReadCaption, MB_ICONERROR);
  };
  if (found.fault != UsulFault::None && found.faultUsul != 2) {
    tellFault();
    return;
  }
  FillSelector(m_cmbUsul1, found.family1);

  if (m_score.bars.usul2 < 0) {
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
  FillSelector(m_cmbUsul2, found.family2);
  UpdateData(FALSE);
}
