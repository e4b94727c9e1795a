// The stop dialog: the timer that follows the player, and what it shows of the bar, the usul and the time.
#include "PlayerDlg.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "PracticePlayer.h"
#include "ResourceText.h"
#include "render/PlayTimeline.h"
#include "res/Resource.h"
#include "score/UsulCatalogue.h"

namespace {

// A stroke on a line of text: D for düm, T for tek, K for both drums at once; a capital when strong.
constexpr int kStrongStroke = 89;

char LetterOf(StrokeKind kind, int velocity) {
  const char letter = kind == StrokeKind::Dum ? 'D' : kind == StrokeKind::Tek ? 'T' : 'K';
  return velocity >= kStrongStroke ? letter : static_cast<char>(letter - 'A' + 'a');
}

// Düm is the low drum, tek the high one.
MarkRow RowOf(StrokeKind kind) {
  return kind == StrokeKind::Dum ? MarkRow::Lower : kind == StrokeKind::Tek ? MarkRow::Upper : MarkRow::Both;
}

}  // namespace

COkDlg::COkDlg(const PlayTimeline* timeline, PlayPosition position, CWnd* parent)
    : CDialog(IDD_OK_DIALOG, parent),
      m_timeline(timeline),
      m_position(position ? std::move(position) : PlayPosition(GetSequencerProgress)) {}

BEGIN_MESSAGE_MAP(COkDlg, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_PLAY_PAUSE, OnPause)
ON_BN_CLICKED(IDC_PLAY_PREVIOUS, OnPreviousBar)
ON_BN_CLICKED(IDC_PLAY_NEXT, OnNextBar)
END_MESSAGE_MAP()

BOOL COkDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_usul.SubclassDlgItem(IDC_PLAY_USUL, this);
  m_cycle.SubclassDlgItem(IDC_PLAY_CYCLE, this);
  m_bar.SubclassDlgItem(IDC_PLAY_BAR, this);
  m_time.SubclassDlgItem(IDC_PLAY_TIME, this);
  m_progress.SubclassDlgItem(IDC_PLAY_PROGRESS, this);
  m_pause.SubclassDlgItem(IDC_PLAY_PAUSE, this);
  m_speed.SubclassDlgItem(IDC_PLAY_SPEED, this);
  if (m_soundFont.SubclassDlgItem(IDC_PLAY_SOUNDFONT, this)) {  // the SoundFont of the settings, as the press has it
    char soundFont[320];
    std::snprintf(soundFont, sizeof soundFont, ResourceText(IDS_PLAY_SOUNDFONT), SequencerSoundFontName().c_str());
    ShowText(m_soundFont, soundFont);
  }
  ShowProgress();
  SetTimer(kProgressTimer, kProgressMs);
  return TRUE;
}

void COkDlg::OnTimer(UINT_PTR id) {
  if (id == kProgressTimer) ShowProgress();
}

void COkDlg::OnPause() {
  if (m_practice) m_practice->TogglePause();
  ShowTransport();
}

// Space, the arrows and Home act on the player before the focused button has them.
BOOL COkDlg::PreTranslateMessage(MSG* msg) {
  if (!m_practice || msg->message != WM_KEYDOWN) return FALSE;
  switch (msg->wParam) {
    case VK_SPACE: OnPause(); return TRUE;
    case VK_LEFT: OnPreviousBar(); return TRUE;
    case VK_RIGHT: OnNextBar(); return TRUE;
    case VK_HOME: m_practice->GoToStart(); return TRUE;
    default: return FALSE;
  }
}

void COkDlg::OnPreviousBar() {
  if (m_practice) m_practice->PreviousBar();
}

void COkDlg::OnNextBar() {
  if (m_practice) m_practice->NextBar();
}

// The pause button says what it does next; the label beside the bar after, the speed.
void COkDlg::ShowTransport() {
  if (!m_pause.m_hWnd) return;
  const bool paused = m_practice && m_practice->Paused();
  ShowText(m_pause, ResourceText(paused ? IDS_PLAY_RESUME : IDS_PLAY_PAUSE));
  char speed[64] = "";
  if (m_practice)
    std::snprintf(speed, sizeof speed, ResourceText(IDS_PLAY_SPEED), SpeedText(m_practice->Speed()).c_str());
  ShowText(m_speed, speed);
}

void COkDlg::ShowText(CWnd& control, const char* text) {
  if (control.GetWindowText() != text) control.SetWindowText(text);
}

void COkDlg::ShowProgress() {
  const SequencerProgress progress = m_position();
  // Sound that can no longer be heard is not waited for: the Play command says why. The timer runs
  // on, so that a failure found before the dialog's loop began ends it at the next tick.
  if (progress.failure != OutputFailure::None) {
    EndDialog(IDCANCEL);
    return;
  }
  // Over once the player has read the file and stopped: the whole piece has been played, and the
  // dialog waits, unchanging, for the user.
  const bool over = !progress.playing && progress.totalMs > 0;
  const int elapsedMs = over ? progress.totalMs : progress.elapsedMs;
  char time[32];
  FormatPlayTime(time, elapsedMs, progress.totalMs);
  ShowText(m_time, time);
  if (progress.totalMs > 0) {
    int lower = 0, upper = 0;
    m_progress.GetRange(lower, upper);
    if (lower != 0 || upper != progress.totalMs) m_progress.SetRange32(0, progress.totalMs);
    m_progress.SetPos(elapsedMs);
  }
  ShowPlace(over ? progress.totalTicks : progress.tick, over);
  ShowTransport();
  if (over) KillTimer(kProgressTimer);
}

// The bar now playing, its usul and its cycle, with the stroke now sounding lit.
void COkDlg::ShowPlace(int tick, bool over) {
  if (!m_timeline) return;
  const std::span<const TimelineBar> bars = m_timeline->Bars();
  const TimelinePlace place = m_timeline->PlaceAt(tick);
  char text[64];
  std::snprintf(text, sizeof text, ResourceText(IDS_PLAY_BAR), place.bar + 1, static_cast<int>(bars.size()));
  ShowText(m_bar, bars.empty() ? "" : text);

  const TimelineBar* bar = place.bar >= 0 ? &bars[place.bar] : nullptr;
  const bool cycle = m_timeline->KudumHeard() && bar && bar->usul >= 0 && bar->usul < kUsulCount;
  if (!m_timeline->KudumHeard())
    ShowText(m_usul, ResourceText(IDS_PLAY_NO_KUDUM));
  else
    ShowText(m_usul, cycle ? std::string(UsulCatalogue[bar->usul].name).c_str() : "");
  if (place.bar != m_shownBar) {
    m_shownBar = place.bar;
    std::vector<StripMark> marks;
    long long span = 0;
    if (cycle) {
      const std::vector<TimelineStroke>& strokes = m_timeline->Strokes();
      const int start = strokes[bar->firstStroke].tick;
      for (int i = 0; i < bar->strokeCount; ++i) {
        const TimelineStroke& stroke = strokes[bar->firstStroke + i];
        marks.push_back({stroke.tick - start, stroke.ticks, RowOf(stroke.kind), stroke.velocity,
                         LetterOf(stroke.kind, stroke.velocity)});
        span = static_cast<long long>(stroke.tick - start) + stroke.ticks;
      }
    }
    m_cycle.SetMarks(marks, static_cast<int>(std::min<long long>(span, INT_MAX)));
  }
  // Once the piece is over no stroke sounds any more.
  m_cycle.SetLit(cycle && !over ? place.stroke : -1);
}

void FormatPlayTime(char* out, int elapsedMs, int totalMs) {
  const int elapsed = elapsedMs / 1000, total = totalMs / 1000;
  std::snprintf(out, 32, "%d:%02d / %d:%02d", elapsed / 60, elapsed % 60, total / 60, total % 60);
}
