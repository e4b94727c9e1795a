// The read command for MusicXML and SymbTr scores: the score becomes note text and header as a
// note file would give them, is measured and identified as one, and then the settings the score
// gives are applied as a note file's trailer: the usul it names selected and its tempo shown, so
// that it plays at once as written. nuv-cli import writes the same trailer into the note file.
#include "app/ScoreRead.h"

#include <optional>
#include <utility>

#include "app/ImportText.h"
#include "app/NoteSettings.h"
#include "app/NuvDlg.h"
#include "import/ScoreImport.h"
#include "platform/Format.h"
#include "score/NameMatch.h"
#include "score/Score.h"
#include "score/UsulIdentifier.h"

namespace {

// A score's tempo outside these is taken for a fault of the score: the fields keep their values.
constexpr int kMinTempo = 4;
constexpr int kMaxTempo = 1000;

// The usul of the family that the score's name names (by its own name or as a slow form or variant
// of it), as its list shows it; else the family's one usul, which the list chooses itself. None
// when the user is left to choose.
std::optional<std::string> NamedUsulText(UsulFamily family, const std::string& name) {
  if (family.first < 0 || family.size < 1) return std::nullopt;
  if (const int index = name.empty() ? -1 : FindNamedUsul(name, family).index; index >= 0)
    return TrailerTextOf(UsulCatalogue[static_cast<size_t>(index)].name);
  if (family.size == 1) return TrailerTextOf(UsulCatalogue[static_cast<size_t>(family.first)].name);
  return std::nullopt;
}

std::optional<int> ScoreTempo(int tempo) {
  return tempo >= kMinTempo && tempo <= kMaxTempo ? std::optional<int>(tempo) : std::nullopt;
}

}  // namespace

NoteTrailer ScoreTrailer(const BuiltScore& score) {
  NoteTrailer trailer;
  if (score.file.length < 0) return trailer;
  BarTable bars;
  ScanMeasures(score.file, bars);
  const UsulIdentification found = IdentifyUsuls(bars, score.file.meterDen);
  const bool secondUsul = found.HasSecondUsul();
  // Where the identification stopped at the first usul, the lists hold nothing to choose.
  if (found.fault == UsulFault::None || found.faultUsul == 2)
    trailer.usul1 = NamedUsulText(found.usuls[0].family, score.usul1);
  if (secondUsul && found.fault == UsulFault::None)
    trailer.usul2 = NamedUsulText(found.usuls[1].family, score.usul2.empty() ? score.usul1 : score.usul2);
  trailer.tempo1 = ScoreTempo(score.tempo1);
  if (secondUsul) trailer.tempo2 = ScoreTempo(score.tempo2);
  if (secondUsul && score.meter2Beats > 0 && score.meter2BeatType > 0)
    trailer.meter2 = TrailerMeter{score.meter2Beats, score.meter2BeatType};
  if (!score.title.empty()) trailer.title = TrailerTextOf(score.title);
  if (!score.composer.empty()) trailer.composer = TrailerTextOf(score.composer);
  if (!score.makam.empty()) trailer.makam = TrailerTextOf(score.makam);
  if (!score.form.empty()) trailer.form = TrailerTextOf(score.form);
  return trailer;
}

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
  m_notePath.clear();
  SetWindowText((std::string(ResourceText(IDS_TITLE)) + fileName).c_str());
  NoteTrailer trailer = ScoreTrailer(score);
  m_score.note = std::move(score.file);
  m_score.note.trailer = std::move(trailer);
  // As the note file written from it counts its pairs.
  m_score.note.keyCount = static_cast<int>(KeyPairs(m_score.note).size()) - 1;
  m_renderer.Reset(m_score.note);

  ScanMeasures(m_score.note, m_score.bars);
  // The names the source gives choose the usuls, and say so where a slow form or a variant stands
  // for a catalogue usul; then the rest of the settings, as a note file's trailer gives them.
  IdentifyUsuls(score.usul1, score.usul2.empty() ? score.usul1 : score.usul2);
  ApplyTrailer({});
  UpdateData(FALSE);

  const std::string approximated = ApproximationText(score.approximations);
  if (!approximated.empty()) MessageBox(approximated.c_str(), ResourceText(IDS_READ_CAPTION), MB_ICONINFORMATION);
  return true;
}
