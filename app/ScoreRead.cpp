// The read command for MusicXML and SymbTr scores: the score becomes note text and header as a
// note file would give them, is measured and identified as one, and then the usul the score names
// is selected and its tempo shown, so that it plays at once as written.
#include "app/ScoreRead.h"

#include <utility>

#include "app/ImportText.h"
#include "app/NuvDlg.h"
#include "import/ScoreImport.h"
#include "platform/Format.h"

namespace {

// A score's tempo outside these is taken for a fault of the score: the fields keep their values.
constexpr int kMinTempo = 4;
constexpr int kMaxTempo = 1000;

}  // namespace

std::string NoteTextTooLong(const NoteTextFit& fit) {
  char message[kWsprintfMax];
  if (fit.limit == NoteTextLimit::LineLength) {
    wsprintf(message, ResourceText(IDS_TEXT_TOO_LONG), fit.count, fit.most);
    return message;
  }
  if (fit.limit == NoteTextLimit::Bars) {
    wsprintf(message, ResourceText(IDS_TOO_MANY_BARS), fit.count, fit.most);
    return message;
  }
  return {};
}

bool CNuvDlg::ReadScoreFile(const std::string& path, const std::string& fileName) {
  const ScoreFormat format = FormatOfPath(path);
  if (format == ScoreFormat::NoteFile) return false;
  ImportResult result = ImportScoreFile(path, format);
  const std::string error = result.error ? ImportFaultText(result.error) : NoteTextTooLong(result.score.fit);
  if (!error.empty()) {
    ShowError(error.c_str(), IDS_READ_CAPTION);
    return true;
  }
  BuiltScore& score = result.score;

  m_fileLoaded = true;
  SetWindowText((std::string(ResourceText(IDS_TITLE)) + fileName).c_str());
  m_score.note = std::move(score.file);
  // What the source says the piece is, kept with the note file as a note file's trailer keeps it.
  NoteTrailer& trailer = m_score.note.trailer;
  if (!trailer.title && !score.title.empty()) trailer.title = score.title;
  if (!trailer.tempo1 && score.tempo1 > 0) trailer.tempo1 = score.tempo1;
  if (!trailer.tempo2 && score.tempo2 > 0) trailer.tempo2 = score.tempo2;
  // As the note file written from it counts its pairs.
  m_score.note.keyCount = static_cast<int>(KeyPairs(m_score.note).size()) - 1;
  m_renderer.Reset(m_score.note);

  ScanMeasures(m_score.note, m_score.bars);
  IdentifyUsuls(score.usul1, score.usul2.empty() ? score.usul1 : score.usul2);
  if (score.tempo1 >= kMinTempo && score.tempo1 <= kMaxTempo) m_tempo1 = static_cast<UINT>(score.tempo1);
  if (m_identification.HasSecondUsul() && score.tempo2 >= kMinTempo && score.tempo2 <= kMaxTempo)
    m_tempo2 = static_cast<UINT>(score.tempo2);
  UpdateData(FALSE);

  const std::string approximated = ApproximationText(score.approximations);
  if (!approximated.empty()) MessageBox(approximated.c_str(), ResourceText(IDS_READ_CAPTION), MB_ICONINFORMATION);
  return true;
}
