// The score: the piece read last shown as a page of music in the score window, the engraving made
// in the background (ScoreEngraver) from the note text and the selectors as they are now, and the
// window menu's "Notayı kaydet…" (PDF, SVG or PNG through LilyPond) and "MusicXML olarak kaydet…"
// (.musicxml or .mxl), written as nuv-cli's engrave and export write them.
#include <cerrno>
#include <cstring>
#include <string>

#include "NuvDlg.h"
#include "ScoreExport.h"
#include "engrave/LilypondText.h"
#include "engrave/MusicXmlText.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/ScoreView.h"

namespace {

// The catalogue index a selector's entry engraves: its usul, or -1 for none, as the last entry
// "Kudüm yok" says.
int EngravedUsul(const CComboBox& combo, int usul) {
  const int entry = combo.GetCurSel();
  return entry < 0 || entry + 1 >= combo.GetCount() || usul == kNoUsul ? -1 : usul;
}

}  // namespace

Engraving CNuvDlg::CurrentEngraving() const {
  EngraveSettings settings;
  settings.usul1 = EngravedUsul(m_cmbUsul1, KudumUsulOf(m_cmbUsul1.GetCurSel(), 0));
  settings.usul2 = EngravedUsul(m_cmbUsul2, KudumUsulOf(m_cmbUsul2.GetCurSel(), 1));
  settings.tempo1 = static_cast<int>(m_tempo1);
  settings.tempo2 = static_cast<int>(m_tempo2);
  settings.title = PieceTitle(m_pieceName);
  return BuildEngraving(m_score, settings);
}

void CNuvDlg::ShowScore() {
  // Without a score window (nuv-cli's window system) nothing is engraved at all.
  if (!CurrentScoreView() || !m_fileLoaded || m_score.note.length < 0) return;
  const ScorePaneTexts texts = {ResourceText(IDS_SCORE_DRAWING), ResourceText(IDS_NO_LILYPOND),
                                ResourceText(IDS_SCORE_FAILED)};
  m_scoreEngraver.Engrave(CurrentEngraving(), texts, [this](int textPos) { OnScoreNoteClicked(textPos); });
}

void CNuvDlg::OnSaveScore() {
  if (!m_fileLoaded || m_score.note.length < 0) {
    ShowError(IDS_NO_PIECE, IDS_SAVE_SCORE_CAPTION);
    return;
  }
  const std::string name = PieceTitle(m_pieceName) + ".pdf";
  CFileDialog fileDialog(FALSE, "pdf", name.c_str(), OFN_HIDEREADONLY, ResourceText(IDS_SCORE_FILTER));
  fileDialog.SetTitle(ResourceText(IDS_SAVE_SCORE_CAPTION));
  if (fileDialog.DoModal() != IDOK) return;
  const std::string path = fileDialog.GetPathName();
  const std::string_view kind = PageKindOf(path);
  if (kind.empty() || kind == ".ly") {
    ShowError(IDS_SCORE_KIND, IDS_SAVE_SCORE_CAPTION);
    return;
  }
  const EngravedPage page = EngravePage(WriteLilypond(CurrentEngraving()).text, kind, LilypondTimeLimit());
  if (!page.run.started && page.run.startError == ENOENT) {
    ShowError(IDS_NO_LILYPOND, IDS_SAVE_SCORE_CAPTION);
    return;
  }
  if (!page.Succeeded()) {
    ShowError(IDS_SCORE_FAILED, IDS_SAVE_SCORE_CAPTION);
    return;
  }
  if (const int error = WriteWholeFile(path, page.bytes)) {
    char text[kWsprintfMax];
    wsprintf(text, ResourceText(IDS_SCORE_NOT_SAVED), fileDialog.GetFileName().c_str(), std::strerror(error));
    ShowError(text, IDS_SAVE_SCORE_CAPTION);
  }
}

void CNuvDlg::OnSaveMusicXml() {
  if (!m_fileLoaded || m_score.note.length < 0) {
    ShowError(IDS_NO_PIECE, IDS_SAVE_MUSICXML_CAPTION);
    return;
  }
  const std::string name = PieceTitle(m_pieceName) + ".musicxml";
  CFileDialog fileDialog(FALSE, "musicxml", name.c_str(), OFN_HIDEREADONLY, ResourceText(IDS_MUSICXML_FILTER));
  fileDialog.SetTitle(ResourceText(IDS_SAVE_MUSICXML_CAPTION));
  if (fileDialog.DoModal() != IDOK) return;
  const std::string path = fileDialog.GetPathName();
  const bool mxl = EndsWithFolded(path, ".mxl");
  if (!mxl && !EndsWithFolded(path, ".musicxml") && !EndsWithFolded(path, ".xml")) {
    ShowError(IDS_MUSICXML_KIND, IDS_SAVE_MUSICXML_CAPTION);
    return;
  }
  char text[kWsprintfMax];
  std::string bytes = WriteMusicXml(CurrentEngraving());
  if (mxl) {
    std::string why;
    bytes = MxlBytes(bytes, why);
    if (bytes.empty()) {
      wsprintf(text, ResourceText(IDS_MXL_NOT_MADE), why.c_str());
      ShowError(text, IDS_SAVE_MUSICXML_CAPTION);
      return;
    }
  }
  if (const int error = WriteWholeFile(path, bytes)) {
    wsprintf(text, ResourceText(IDS_SCORE_NOT_SAVED), fileDialog.GetFileName().c_str(), std::strerror(error));
    ShowError(text, IDS_SAVE_MUSICXML_CAPTION);
  }
}
