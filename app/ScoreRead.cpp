// The read command for MusicXML and SymbTr scores: the score becomes note text and header as a
// note file would give them, is measured and identified as one, and then the usul the score names
// is selected and its tempo shown, so that it plays at once as written.
#include "app/ScoreRead.h"

#include <cstring>

#include "app/NuvDlg.h"
#include "import/ScoreImport.h"
#include "platform/Format.h"
#include "score/NameMatch.h"
#include "score/Symbols.h"

namespace {

constexpr const char* kReadCaption = "Nuv: Nota oku";
// A score's tempo outside these is taken for a fault of the score: the fields keep their values.
constexpr int kMinTempo = 4;
constexpr int kMaxTempo = 1000;

// The entry of the selector's family that the score's usul name names; the last entry is "Kudüm yok".
void SelectNamed(CComboBox& combo, const std::string& name) {
  if (name.empty()) return;
  for (int i = 0; i + 1 < combo.GetCount(); ++i)
    if (UsulNameMatches(name, combo.GetLBText(i))) {
      combo.SetCurSel(i);
      return;
    }
}

}  // namespace

std::string NoteTextTooLong(const std::string& text) {
  // The note line holds the text and its line end, on which the reader's first "@" stands.
  const int length = static_cast<int>(text.size()) + 1;
  int bars = 0;
  for (const char c : text)
    if (SymbolIndex(c, kBarSet) != 0 || static_cast<unsigned char>(c) == kSegnoMark ||
        static_cast<unsigned char>(c) == kToCodaMark)
      ++bars;
  char message[kWsprintfMax];
  if (length > kMaxNoteLen) {
    wsprintf(message, "Nota cok uzun: notasi %d karakter, en fazla %d karakter okunur.\n", length, kMaxNoteLen);
    return message;
  }
  if (bars > kMaxBars) {
    wsprintf(message, "Nota cok uzun: %d ölcü cizgisi, en fazla %d.\n", bars, kMaxBars);
    return message;
  }
  return {};
}

bool CNuvDlg::ReadScoreFile(const std::string& path, const std::string& fileName) {
  const ScoreFormat format = FormatOfPath(path);
  if (format == ScoreFormat::NoteFile) return false;
  ImportResult result = ImportScoreFile(path, format);
  if (result.error.empty()) result.error = NoteTextTooLong(result.score.file.text);
  if (!result.error.empty()) {
    MessageBox(result.error.c_str(), kReadCaption, MB_ICONERROR);
    return true;
  }
  const BuiltScore& score = result.score;

  m_fileLoaded = 1;
  SetWindowText(("Nuv - " + fileName).c_str());
  int pairs = 0;
  for (int i = 0; i < 8; ++i) {
    m_keySig[i] = m_curAlter[i] = i < 7 ? score.file.keySig[i] : 0;
    if (m_keySig[i] != 0) ++pairs;
  }
  m_keyCount = pairs > 0 ? pairs - 1 : 0;  // as the note file written from it counts them
  m_meterNum = score.file.meterNum;
  m_meterDen = score.file.meterDen;
  const std::string& text = score.file.text;
  std::memcpy(m_noteText, text.data(), text.size());
  m_noteText[text.size()] = '@';
  m_noteText[text.size() + 1] = '@';
  m_noteLen = static_cast<int>(text.size()) + 1;
  m_legato = 0;

  ScanMeasures();
  IdentifyUsuls();
  SelectNamed(m_cmbUsul1, score.usul1);
  SelectNamed(m_cmbUsul2, score.usul2.empty() ? score.usul1 : score.usul2);
  if (score.tempo1 >= kMinTempo && score.tempo1 <= kMaxTempo) m_tempo1 = static_cast<UINT>(score.tempo1);
  if (m_usul2 >= 0 && score.tempo2 >= kMinTempo && score.tempo2 <= kMaxTempo) m_tempo2 = static_cast<UINT>(score.tempo2);
  UpdateData(FALSE);

  const std::string approximated = ApproximationMessage(score.approximations);
  if (!approximated.empty()) MessageBox(approximated.c_str(), kReadCaption, MB_ICONINFORMATION);
  return true;
}
