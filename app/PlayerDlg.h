// COkDlg: the stop dialog, and the player's view. It waits while the piece plays; its one button
// ("&Tamam", Esc, Enter or the close box) ends it, and with it the playback. Under the button it
// follows the player: the usul of the bar now playing and its cycle with the stroke now sounding,
// the bar as played of all bars played, elapsed and total time and a bar of progress. It stays open
// after the end until the user closes it. Its transport pauses and goes on, and goes to the bar
// before or after, through the practice player (also Space, the arrows and Home), and shows the
// speed.
#pragma once

#include <functional>

#include "platform/Dialog.h"
#include "platform/MarkStrip.h"
#include "platform/ProgressCtrl.h"
#include "platform/mci/Mci.h"

class PlayTimeline;
class PracticePlayer;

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
  DECLARE_MESSAGE_MAP()

 private:
  void ShowProgress();
  void ShowPlace(int tick, bool over);
  void ShowText(CWnd& control, const char* text);

  void ShowTransport();

  const PlayTimeline* m_timeline;
  PracticePlayer* m_practice = nullptr;
  CWnd m_pause;
  CWnd m_speed;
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
