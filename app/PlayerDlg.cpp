// The stop dialog: the timer that follows the player, and what it shows of the bar, the usul and the time.
#include "PlayerDlg.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "ResourceText.h"
#include "platform/DataExchange.h"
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

const char* NameOf(StrokeKind kind) {
  return ResourceText(kind == StrokeKind::Dum   ? IDS_STROKE_DUM
                      : kind == StrokeKind::Tek ? IDS_STROKE_TEK
                                                : IDS_STROKE_BOTH);
}

constexpr int kMuteIds[kPracticeParts] = {IDC_PLAY_MUTE1, IDC_PLAY_MUTE2, IDC_PLAY_MUTE_KUDUM};
constexpr int kSoloIds[kPracticeParts] = {IDC_PLAY_SOLO1, IDC_PLAY_SOLO2, IDC_PLAY_SOLO_KUDUM};
// The controls that act on the player.
constexpr int kPracticeIds[] = {IDC_PLAY_START,      IDC_PLAY_PREVIOUS,     IDC_PLAY_PAUSE,        IDC_PLAY_NEXT,
                                IDC_PLAY_SLOWER,     IDC_PLAY_FASTER,       IDC_PLAY_MUTE1,        IDC_PLAY_MUTE2,
                                IDC_PLAY_MUTE_KUDUM, IDC_PLAY_SOLO1,        IDC_PLAY_SOLO2,        IDC_PLAY_SOLO_KUDUM,
                                IDC_PLAY_GO_TO,      IDC_PLAY_LOOP_FROM,    IDC_PLAY_LOOP_TO,      IDC_PLAY_LOOP,
                                IDC_PLAY_CLICK,      IDC_PLAY_CLICK_SOFTER, IDC_PLAY_CLICK_LOUDER, IDC_PLAY_COUNT_IN};

// A bar as a user types it: up to five digits, from 1.
bool ParseBarText(const std::string& text, int* bar) {
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  *bar = std::stoi(text);
  return *bar >= 1;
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
ON_BN_CLICKED(IDC_PLAY_START, OnStart)
ON_BN_CLICKED(IDC_PLAY_SLOWER, OnSlower)
ON_BN_CLICKED(IDC_PLAY_FASTER, OnFaster)
ON_BN_CLICKED(IDC_PLAY_MUTE1, OnMuteFirst)
ON_BN_CLICKED(IDC_PLAY_MUTE2, OnMuteSecond)
ON_BN_CLICKED(IDC_PLAY_MUTE_KUDUM, OnMuteKudum)
ON_BN_CLICKED(IDC_PLAY_SOLO1, OnSoloFirst)
ON_BN_CLICKED(IDC_PLAY_SOLO2, OnSoloSecond)
ON_BN_CLICKED(IDC_PLAY_SOLO_KUDUM, OnSoloKudum)
ON_BN_CLICKED(IDC_PLAY_LOOP, OnLoop)
ON_BN_CLICKED(IDC_PLAY_CLICK, OnClick)
ON_BN_CLICKED(IDC_PLAY_CLICK_SOFTER, OnClickSofter)
ON_BN_CLICKED(IDC_PLAY_CLICK_LOUDER, OnClickLouder)
ON_BN_CLICKED(IDC_PLAY_COUNT_IN, OnCountIn)
ON_BN_CLICKED(IDC_PLAY_CYCLE, OnCycle)
ON_BN_CLICKED(IDC_PLAY_BAR, OnBarCounter)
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
  for (int part = 0; part < kPracticeParts; ++part) {
    m_mute[part].SubclassDlgItem(kMuteIds[part], this);
    m_solo[part].SubclassDlgItem(kSoloIds[part], this);
  }
  m_goTo.SubclassDlgItem(IDC_PLAY_GO_TO, this);
  m_loopFrom.SubclassDlgItem(IDC_PLAY_LOOP_FROM, this);
  m_loopTo.SubclassDlgItem(IDC_PLAY_LOOP_TO, this);
  m_loop.SubclassDlgItem(IDC_PLAY_LOOP, this);
  m_loopText.SubclassDlgItem(IDC_PLAY_LOOP_TEXT, this);
  m_click.SubclassDlgItem(IDC_PLAY_CLICK, this);
  m_countIn.SubclassDlgItem(IDC_PLAY_COUNT_IN, this);
  m_clickVolume.SubclassDlgItem(IDC_PLAY_CLICK_VOLUME, this);
  // Without a player (a file written, not played) the window only shows the piece.
  if (!m_practice)
    for (const int id : kPracticeIds)
      if (HWND control = GetDlgItem(id)) {
        control->enabled = false;
        NotifyChanged(control, WindowChange::Enabled);
      }
  // The SoundFont of the settings, as the press has it; none for a piece written to a file, which
  // sounds with none.
  if (m_soundFont.SubclassDlgItem(IDC_PLAY_SOUNDFONT, this) && m_practice) {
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

// The player's keys act on it before the focused button has them; in a field they are the field's.
// Space pauses, the arrows go to the bar before or after and Home to the start, + and - change the
// speed, 1, 2 and k mute a part or let it be heard again, l loops the bar now playing, c switches
// the click on or off.
BOOL COkDlg::PreTranslateMessage(MSG* msg) {
  if (!m_practice || msg->message != WM_KEYDOWN) return FALSE;
  if (m_hWnd->focus && m_hWnd->focus->kind == WindowKind::Edit) return FALSE;
  switch (msg->wParam) {
    case VK_SPACE: OnPause(); return TRUE;
    case VK_LEFT: OnPreviousBar(); return TRUE;
    case VK_RIGHT: OnNextBar(); return TRUE;
    case VK_HOME: OnStart(); return TRUE;
    case VK_ADD: OnFaster(); return TRUE;
    case VK_SUBTRACT: OnSlower(); return TRUE;
    case '1': OnMute(PracticePart::First); return TRUE;
    case '2': OnMute(PracticePart::Second); return TRUE;
    case 'K': OnMute(PracticePart::Kudum); return TRUE;
    case 'L': OnLoop(); return TRUE;
    case 'C': OnClick(); return TRUE;
    default: return FALSE;
  }
}

void COkDlg::OnPreviousBar() {
  if (m_practice) m_practice->PreviousBar();
}

void COkDlg::OnNextBar() {
  if (m_practice) m_practice->NextBar();
}

void COkDlg::OnStart() {
  if (m_practice) m_practice->GoToStart();
}

void COkDlg::OnSlower() {
  if (m_practice) m_practice->ChangeSpeed(-PracticePlayer::kSpeedStep);
  ShowTransport();
}

void COkDlg::OnFaster() {
  if (m_practice) m_practice->ChangeSpeed(PracticePlayer::kSpeedStep);
  ShowTransport();
}

void COkDlg::OnMute(PracticePart part) {
  if (m_practice) m_practice->ToggleMute(part);
  ShowTransport();
}

void COkDlg::OnSolo(PracticePart part) {
  if (m_practice) SoloPart(*m_practice, part);
  ShowTransport();
}

void COkDlg::OnLoop() {
  if (m_practice) m_practice->LoopCurrentBar();
  ShowTransport();
}

void COkDlg::OnClick() {
  if (m_practice) m_practice->ToggleClick();
  ShowTransport();
}

void COkDlg::ChangeClickVolume(int by) {
  if (m_practice) m_practice->SetClickVolume(m_practice->ClickVolume() + by);
  ShowTransport();
}

// The player takes the count-in as the piece starts: this one plays on as it began, the next press
// counts in or not.
void COkDlg::OnCountIn() {
  if (m_practice) m_practice->SetCountIn(!m_practice->CountIn());
  ShowTransport();
}

// The strip shows the bar now playing: a click on it plays that bar again from its start.
void COkDlg::OnCycle() {
  if (m_practice && m_shownBar >= 0) m_practice->GoToBar(m_shownBar + 1);
}

// A click on "Ölçü N / M" is for a bar to go to: the field, with the bar now playing chosen in it to
// be typed over.
void COkDlg::OnBarCounter() {
  if (!m_practice || m_shownBar < 0) return;
  const std::string bar = std::to_string(m_shownBar + 1);
  m_goTo.SetWindowText(bar.c_str());
  m_hWnd->focus = m_goTo.m_hWnd;
  m_goTo.m_hWnd->selStart = 0;
  m_goTo.m_hWnd->selEnd = static_cast<int>(bar.size());
  NotifyChanged(m_goTo.m_hWnd, WindowChange::Focus);
}

// Enter in a field of this dialog never ends it: the piece plays on.
void COkDlg::OnOK() { UpdateData(TRUE); }

void COkDlg::DoDataExchange(CDataExchange* pDX) {
  if (pDX->m_bSaveAndValidate && m_hWnd->focus) TakeField(pDX, m_hWnd->focus->id);
}

// The field Enter was pressed in: a bar to go to, or the bars to loop (one of them typed: that bar).
void COkDlg::TakeField(CDataExchange* pDX, int id) {
  if (!m_practice) return;
  if (id == IDC_PLAY_GO_TO) {
    int bar = 0;
    if (!ReadBar(pDX, m_goTo, &bar)) return;
    m_practice->GoToBar(bar);
    m_goTo.SetWindowText("");
  } else if (id == IDC_PLAY_LOOP_FROM || id == IDC_PLAY_LOOP_TO) {
    const bool fromTyped = !m_loopFrom.GetWindowText().empty(), toTyped = !m_loopTo.GetWindowText().empty();
    int from = 0, to = 0;
    if ((fromTyped || !toTyped) && !ReadBar(pDX, m_loopFrom, &from)) return;
    if (toTyped && !ReadBar(pDX, m_loopTo, &to)) return;
    if (!fromTyped) from = to;
    if (!toTyped) to = from;
    m_practice->LoopBars(std::min(from, to), std::max(from, to));
    ShowTransport();
  }
}

// A field that holds no bar keeps the focus, its text chosen, for the bar typed over it.
bool COkDlg::ReadBar(CDataExchange* pDX, CWnd& field, int* bar) {
  pDX->PrepareEditCtrl(field.m_hWnd->id);
  const std::string text = field.GetWindowText();
  if (ParseBarText(text, bar)) return true;
  const int bars = m_timeline ? static_cast<int>(m_timeline->Bars().size()) : 0;
  char message[256];
  std::snprintf(message, sizeof message, ResourceText(IDS_PLAY_NO_BAR), text.c_str(), std::max(bars, 1));
  MessageBox(message, ResourceText(IDS_PLAY_CAPTION), MB_ICONEXCLAMATION);
  pDX->Fail();
  return false;
}

// The pause button says what it does next; the label between its buttons, the speed; the toggles
// are down for the parts muted, the part heard alone, a loop, the click and the count-in; between
// the click's buttons, its volume.
void COkDlg::ShowTransport() {
  if (!m_pause.m_hWnd) return;
  const bool paused = m_practice && m_practice->Paused();
  ShowText(m_pause, ResourceText(paused ? IDS_PLAY_RESUME : IDS_PLAY_PAUSE));
  char speed[64] = "";
  if (m_practice)
    std::snprintf(speed, sizeof speed, ResourceText(IDS_PLAY_SPEED), SpeedText(m_practice->Speed()).c_str());
  ShowText(m_speed, speed);
  for (int part = 0; part < kPracticeParts; ++part) {
    const auto which = static_cast<PracticePart>(part);
    if (m_mute[part].m_hWnd) m_mute[part].SetCheck(m_practice && m_practice->Muted(which));
    if (m_solo[part].m_hWnd) m_solo[part].SetCheck(m_practice && IsSolo(*m_practice, which));
  }
  m_click.SetCheck(m_practice && m_practice->Click());
  m_countIn.SetCheck(m_practice && m_practice->CountIn());
  char volume[64] = "";
  if (m_practice)
    std::snprintf(volume, sizeof volume, ResourceText(IDS_PLAY_CLICK),
                  std::to_string(m_practice->ClickVolume()).c_str());
  ShowText(m_clickVolume, volume);
  ShowLoop();
}

// The bars looped in their fields, once each time the loop changes, so that what the user is typing
// stays; empty fields when nothing loops.
void COkDlg::ShowLoop() {
  if (!m_practice || !m_loop.m_hWnd) return;
  const PracticeSpan& span = m_practice->Span();
  const bool looping = span.passes != 1;
  m_loop.SetCheck(looping);
  // "döngü 2-3 4/∞": the bars, and the pass now playing of how many.
  std::string bars;
  if (looping) {
    bars = std::to_string(span.fromBar) + "-" + (span.toBar > 0 ? std::to_string(span.toBar) : "") + " " +
           std::to_string(std::max(m_position().pass, 0) + 1) + "/" + (span.passes ? std::to_string(span.passes) : "∞");
    char text[96];
    std::snprintf(text, sizeof text, ResourceText(IDS_PLAY_LOOP), bars.c_str());
    bars = text;
  }
  ShowText(m_loopText, bars.c_str());
  if (span.fromBar == m_shownSpan.fromBar && span.toBar == m_shownSpan.toBar && span.passes == m_shownSpan.passes)
    return;
  m_shownSpan = span;
  m_loopFrom.SetWindowText(looping ? std::to_string(span.fromBar).c_str() : "");
  m_loopTo.SetWindowText(looping && span.toBar > 0 ? std::to_string(span.toBar).c_str() : "");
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
  // The times as they pass at the speed the piece plays; the bar of progress in the file's own.
  const double speed = m_practice ? m_practice->Speed() : 100;
  char time[32];
  FormatPlayTime(time, TimeAtSpeed(elapsedMs, speed), TimeAtSpeed(progress.totalMs, speed));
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
    const int beats = cycle ? UsulCatalogue[bar->usul].timeValue : 0;
    if (cycle) {
      const std::vector<TimelineStroke>& strokes = m_timeline->Strokes();
      const int start = strokes[bar->firstStroke].tick;
      for (int i = 0; i < bar->strokeCount; ++i) {
        const TimelineStroke& stroke = strokes[bar->firstStroke + i];
        marks.push_back({stroke.tick - start, stroke.ticks, RowOf(stroke.kind), stroke.velocity,
                         LetterOf(stroke.kind, stroke.velocity), NameOf(stroke.kind)});
        span = static_cast<long long>(stroke.tick - start) + stroke.ticks;
      }
    }
    m_cycle.SetMarks(marks, static_cast<int>(std::min<long long>(span, INT_MAX)), beats);
  }
  // Once the piece is over no stroke sounds any more.
  m_cycle.SetLit(cycle && !over ? place.stroke : -1);
}

void FormatPlayTime(char* out, int elapsedMs, int totalMs) {
  const int elapsed = elapsedMs / 1000, total = totalMs / 1000;
  std::snprintf(out, 32, "%d:%02d / %d:%02d", elapsed / 60, elapsed % 60, total / 60, total % 60);
}

int TimeAtSpeed(int writtenMs, double speed) {
  return speed > 0 ? static_cast<int>(std::min<double>(writtenMs * 100.0 / speed, INT_MAX)) : writtenMs;
}

bool IsSolo(const PracticePlayer& practice, PracticePart part) {
  for (int other = 0; other < kPracticeParts; ++other)
    if (practice.Muted(static_cast<PracticePart>(other)) != (other != static_cast<int>(part))) return false;
  return true;
}

void SoloPart(PracticePlayer& practice, PracticePart part) {
  const bool again = IsSolo(practice, part);
  for (int other = 0; other < kPracticeParts; ++other)
    practice.SetMuted(static_cast<PracticePart>(other), !again && other != static_cast<int>(part));
}
