// COkDlg: the stop dialog, and the player's view. It waits while the piece plays; its one button
// ("&Tamam", Esc, Enter on it or the close box) ends it, and with it the playback. Under the button
// it follows the player: the usul of the bar now playing and its cycle with the stroke now sounding,
// the bar as played of all bars played, elapsed and total time at the speed it plays and a bar of
// progress. It stays open after the end until the user closes it. Its transport pauses and goes on,
// goes to the bar before or after and to the start, through the practice player (also Space, the
// arrows and Home); under the view a musician mutes a part or hears it alone (1, 2, k), changes the
// speed (+, -), goes to a bar typed (a click on the bar's number is for one) or to the start of the
// bar the strip shows (a click on it), loops the bar now playing (l) or the bars typed, hears a click
// on the beats (c) louder or softer, and counts in at the next start.
#pragma once

#include <functional>

#include "PracticePlayer.h"
#include "platform/Dialog.h"
#include "platform/MarkStrip.h"
#include "platform/ProgressCtrl.h"
#include "platform/mci/Mci.h"

class PlayTimeline;

// Where the player is; the sequencer's own report unless another source is given.
using PlayPosition = std::function<SequencerProgress()>;

class COkDlg : public CDialog {
 public:
  // `timeline` is the piece now playing, or nullptr to show only the time.
  explicit COkDlg(const PlayTimeline* timeline = nullptr, PlayPosition position = {}, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // The practice player the transport's buttons act on; none: the dialog only shows the piece.
  void SetPractice(PracticePlayer* practice) { m_practice = practice; }
  BOOL PreTranslateMessage(MSG* msg) override;

  // How often the view is brought up to date while the piece plays: often enough for the shortest
  // strokes of a cycle at a lively tempo.
  static constexpr UINT kProgressTimer = 1;
  static constexpr UINT kProgressMs = 50;

 protected:
  void OnTimer(UINT_PTR id);
  void OnPause();
  void OnPreviousBar();
  void OnNextBar();
  void OnStart();
  void OnSlower();
  void OnFaster();
  void OnMuteFirst() { OnMute(PracticePart::First); }
  void OnMuteSecond() { OnMute(PracticePart::Second); }
  void OnMuteKudum() { OnMute(PracticePart::Kudum); }
  void OnSoloFirst() { OnSolo(PracticePart::First); }
  void OnSoloSecond() { OnSolo(PracticePart::Second); }
  void OnSoloKudum() { OnSolo(PracticePart::Kudum); }
  void OnLoop();
  void OnClick();
  void OnClickSofter() { ChangeClickVolume(-kClickVolumeStep); }
  void OnClickLouder() { ChangeClickVolume(kClickVolumeStep); }
  void OnCountIn();
  void OnCycle();
  void OnBarCounter();
  // Enter in a field: what it holds is taken, and the player goes on.
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  void OnMute(PracticePart part);
  void OnSolo(PracticePart part);
  // The click's volume goes up and down by this much a button, from 0 to 100.
  static constexpr int kClickVolumeStep = 10;
  void ChangeClickVolume(int by);
  void TakeField(CDataExchange* pDX, int id);
  // A bar as typed, or a message saying what a bar is and false.
  bool ReadBar(CDataExchange* pDX, CWnd& field, int* bar);
  void ShowProgress();
  void ShowPlace(int tick, bool over);
  void ShowText(CWnd& control, const char* text);

  void ShowTransport();
  void ShowLoop();

  const PlayTimeline* m_timeline;
  PracticePlayer* m_practice = nullptr;
  CWnd m_pause;
  CWnd m_speed;
  CWnd m_mute[kPracticeParts];
  CWnd m_solo[kPracticeParts];
  CWnd m_goTo;
  CWnd m_loopFrom, m_loopTo;
  CWnd m_loop;
  CWnd m_loopText;
  CWnd m_click, m_countIn;
  CWnd m_clickVolume;
  PracticeSpan m_shownSpan{0, 0, 0, 0};  // the span whose bars the loop's fields show
  PlayPosition m_position;
  int m_shownBar = -2;  // the bar whose cycle the strip holds
  CWnd m_usul;
  CMarkStrip m_cycle;
  CWnd m_bar;
  CWnd m_time;
  CProgressCtrl m_progress;
  CWnd m_soundFont;
};

// "m:ss / m:ss", the elapsed and the total time of a piece, into `out` of at least 32 bytes.
void FormatPlayTime(char* out, int elapsedMs, int totalMs);
// A time of the file's own tempos as it passes at `speed` percent of them.
int TimeAtSpeed(int writtenMs, double speed);

// A part heard alone: the others muted. Heard alone already, every part is heard again.
void SoloPart(PracticePlayer& practice, PracticePart part);
bool IsSolo(const PracticePlayer& practice, PracticePart part);
