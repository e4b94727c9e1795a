// The score: the piece read last shown as a page of music in the score window, the engraving made
// in the background (ScoreEngraver) from the note text and the selectors as they are now, and the
// window menu's "Notayı kaydet…" (PDF, SVG or PNG through LilyPond) and "MusicXML olarak kaydet…"
// (.musicxml or .mxl), written as nuv-cli's engrave and export write them; a page is engraved off
// the window's thread, under a small dialog that can stop it.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "NuvDlg.h"
#include "ResourceText.h"
#include "ScoreExport.h"
#include "engrave/LilypondText.h"
#include "engrave/MusicXmlText.h"
#include "platform/Dialog.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/ScoreView.h"
#include "res/Resource.h"

namespace {

// "Nota çiziliyor…" while the page to be saved is engraved and written on a thread of its own: the
// dialog's loop keeps the windows drawn and answering, and its button stops LilyPond. The page is
// written through a fresh file renamed into place, as every file the user names.
class CScoreSavingDlg : public CDialog {
 public:
  CScoreSavingDlg(std::string lyText, std::string_view kind, std::string path, CWnd* parent)
      : CDialog(IDD_SCORE_SAVING_DIALOG, parent), m_lyText(std::move(lyText)), m_kind(kind), m_path(std::move(path)) {}
  ~CScoreSavingDlg() override {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  CScoreSavingDlg(const CScoreSavingDlg&) = delete;
  CScoreSavingDlg& operator=(const CScoreSavingDlg&) = delete;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText(ResourceText(IDS_SAVE_SCORE_CAPTION));
    m_line.SubclassDlgItem(IDC_SAVING_LINE, this);
    m_line.SetWindowText(ResourceText(IDS_SCORE_DRAWING));
    m_thread = std::thread([this] { Work(); });
    SetTimer(kDoneTimer, kDoneMs);
    return TRUE;
  }
  void OnTimer(UINT_PTR id) {
    if (id != kDoneTimer || !m_done) return;
    KillTimer(kDoneTimer);
    m_thread.join();
    EndDialog(m_page.run.stopped ? IDCANCEL : IDOK);
  }

  // Once the dialog has ended.
  const EngravedPage& Page() const { return m_page; }
  int WriteError() const { return m_writeError; }

 protected:
  // LilyPond is stopped; the dialog ends at the next tick, when the thread is done.
  void OnCancel() override { m_stop = true; }

  DECLARE_MESSAGE_MAP()

 private:
  static constexpr UINT_PTR kDoneTimer = 1;
  static constexpr UINT kDoneMs = 20;

  void Work() {
    m_page = EngravePage(m_lyText, m_kind, LilypondTimeLimit(), &m_stop);
    if (m_page.Succeeded()) m_writeError = WriteWholeFile(m_path, m_page.bytes);
    m_done = true;
  }

  const std::string m_lyText;
  const std::string_view m_kind;
  const std::string m_path;
  CWnd m_line;
  std::thread m_thread;
  std::atomic<bool> m_stop{false}, m_done{false};
  EngravedPage m_page;  // the thread's until m_done
  int m_writeError = 0;
};

BEGIN_MESSAGE_MAP(CScoreSavingDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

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
  TakePieceSettings(m_score.note, settings);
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
  CScoreSavingDlg saving(WriteLilypond(CurrentEngraving()).text, kind, path, this);
  saving.DoModal();
  const EngravedPage& page = saving.Page();
  if (page.run.stopped) return;  // the user stopped it: nothing is written
  if (!page.run.started && page.run.startError == ENOENT) {
    ShowError(IDS_NO_LILYPOND, IDS_SAVE_SCORE_CAPTION);
    return;
  }
  if (!page.Succeeded()) {
    ShowError(IDS_SCORE_FAILED, IDS_SAVE_SCORE_CAPTION);
    return;
  }
  if (const int error = saving.WriteError()) {
    char text[kWsprintfMax];
    wsprintf(text, ResourceText(IDS_SCORE_NOT_SAVED), fileDialog.GetFileName().c_str(), SystemReason(error));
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
    wsprintf(text, ResourceText(IDS_SCORE_NOT_SAVED), fileDialog.GetFileName().c_str(), SystemReason(error));
    ShowError(text, IDS_SAVE_MUSICXML_CAPTION);
  }
}
