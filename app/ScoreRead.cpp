// The read command for MusicXML and SymbTr scores: the score becomes note text and header as a
// note file would give them, is measured and identified as one, and then the usul the score names
// is selected and its tempo shown, so that it plays at once as written.
#include "app/ScoreRead.h"

#include <cstring>

#include "app/ImportText.h"
#include "app/NuvDlg.h"
#include "import/ScoreImport.h"
#include "platform/Format.h"
#include "score/NameMatch.h"
#include "score/Symbols.h"

namespace {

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
    wsprintf(message, ResourceText(IDS_TEXT_TOO_LONG), length, kMaxNoteLen);
    return message;
  }
  if (bars > kMaxBars) {
    wsprintf(message, ResourceText(IDS_TOO_MANY_BARS), bars, kMaxBars);
    return message;
  }
  return {};
}

bool CNuvDlg::ReadScoreFile(const std::string& path, const std::string& fileName) {
  const ScoreFormat format = FormatOfPath(path);
  if (format == ScoreFormat::NoteFile) return false;
  ImportResult result = ImportScoreFile(path, format);
  const std::string error = result.error ? ImportFaultText(result.error) : NoteTextTooLong(result.score.file.text);
  if (!error.empty()) {
    ShowError(error.c_str(), IDS_READ_CAPTION);
    return true;
  }
  const BuiltScore& score = result.score;

  m_fileLoaded = true;
  SetWindowText((std::string(ResourceText(IDS_TITLE)) + fileName).c_str());
  NoteFile& note = m_score.note;
  int pairs = 0;
  for (int step = 0; step < kNoteSteps; ++step) {
    note.keySig[step] = step < 7 ? score.file.keySig[step] : 0;
    if (note.keySig[step] != 0) ++pairs;
  }
  note.keyCount = pairs > 0 ? pairs - 1 : 0;  // as the note file written from it counts them
  note.meterNum = score.file.meterNum;
  note.meterDen = score.file.meterDen;
  const std::string& text = score.file.text;
  std::memcpy(note.text, text.data(), text.size());
  note.text[text.size()] = '@';
  note.text[text.size() + 1] = '@';
  note.length = static_cast<int>(text.size()) + 1;
  m_renderer.Reset(note);

  ScanMeasures(m_score.note, m_score.bars);
  IdentifyUsuls();
  SelectNamed(m_cmbUsul1, score.usul1);
  SelectNamed(m_cmbUsul2, score.usul2.empty() ? score.usul1 : score.usul2);
  if (score.tempo1 >= kMinTempo && score.tempo1 <= kMaxTempo) m_tempo1 = static_cast<UINT>(score.tempo1);
  if (m_score.bars.usul2 >= 0 && score.tempo2 >= kMinTempo && score.tempo2 <= kMaxTempo)
    m_tempo2 = static_cast<UINT>(score.tempo2);
  UpdateData(FALSE);

  const std::string approximated = ApproximationText(score.approximations);
  if (!approximated.empty()) MessageBox(approximated.c_str(), ResourceText(IDS_READ_CAPTION), MB_ICONINFORMATION);
  return true;
}
