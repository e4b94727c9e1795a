// The practice player: what a musician does to the piece while it plays, one model for the player
// window and for nuv-cli play. Pause and go on where it stopped; go to a bar; play from one bar to
// another, or loop bars a number of times or until stopped, a little faster at each pass; play
// slower or faster than written; mute a part; count in before the start and each pass (a cycle of
// the kudüm, or a bar of clicks where no usul sounds); hear a click on the beats. It acts on the
// sequencer's player (its seek, its tempo's multiplier, the channels it holds back, the beats it
// adds to what it plays), never on the MIDI file the Play command wrote.
// Bars are counted as played, as the player window shows them ("Ölçü N / M"), and found in the
// timeline of the walk.
#pragma once

#include <functional>
#include <string>

#include "platform/mci/Mci.h"

class PlayTimeline;
struct TimelineBar;

// The parts a player can mute: the two instruments and the kudüm.
enum class PracticePart { First, Second, Kudum };
constexpr int kPracticeParts = 3;

// What is played of the piece: bars `fromBar` to `toBar` (from 1, as played; 0 for the last),
// `passes` times (0: until stopped), each pass after the first `speedStep` percent faster.
struct PracticeSpan {
  int fromBar = 1;
  int toBar = 0;
  int passes = 1;
  int speedStep = 0;
  bool IsWhole() const { return fromBar <= 1 && toBar == 0 && passes == 1; }
};

class PracticePlayer {
 public:
  // The speed goes up and down by this much a key or a button.
  static constexpr double kSpeedStep = 5;

  // Where the player is; the sequencer's own report unless another is given (the tests).
  using Position = std::function<SequencerProgress()>;
  void SetPosition(Position position) { m_position = std::move(position); }

  // Set before the piece plays, and kept for the next press.
  void SetSpan(const PracticeSpan& span) { m_span = span; }
  const PracticeSpan& Span() const { return m_span; }
  void SetSpeed(double percent);
  // The speed now: the player's own while the piece plays, as a loop's passes change it.
  double Speed() const { return m_timeline ? SequencerSpeed() : m_speed; }
  void SetMuted(PracticePart part, bool muted);
  bool Muted(PracticePart part) const { return m_muted[static_cast<int>(part)]; }
  // The count-in: taken when the piece starts, kept for the next press.
  void SetCountIn(bool countIn) { m_countIn = countIn; }
  bool CountIn() const { return m_countIn; }
  // The click on the beats, and its volume from 0 to 100: at once while the piece plays.
  void SetClick(bool click);
  bool Click() const { return m_click; }
  void SetClickVolume(int volume);
  int ClickVolume() const { return m_clickVolume; }

  // The piece of `timeline`, in `meterNum`/`meterDen`, starts: the sequencer takes the span in
  // ticks, the speed, the mutes, the click and the count-in. A bar beyond the piece is its last.
  void Begin(const PlayTimeline& timeline, int meterNum, int meterDen);
  // The piece is over or stopped: nothing more goes to the sequencer, and a loop made while it
  // played is let go, for the next piece plays the span as given.
  void End();

  // While it plays. Bars from 1, as played.
  void TogglePause();
  bool Paused() const;
  void GoToBar(int bar);
  void PreviousBar();
  void NextBar();
  void GoToStart() { GoToBar(m_span.fromBar); }
  void ChangeSpeed(double by) { SetSpeed(Speed() + by); }
  void ToggleMute(PracticePart part) { SetMuted(part, !Muted(part)); }
  void ToggleClick() { SetClick(!m_click); }
  // Loops the bar now playing until stopped; again, plays on to the end of the span as given.
  void LoopCurrentBar();
  // Loops bars `from` to `to` until stopped; LoopCurrentBar then plays on as given.
  void LoopBars(int from, int to);
  // The bar now playing, from 1; 0 before the first or with no piece.
  int CurrentBar() const;

  // What is set, in the words of the string table, for a status line: the speed, the loop and its
  // pass, the muted parts, the click and the count-in, the pause; "" when nothing is (the piece as
  // written, playing).
  std::string StatusText() const;

 private:
  int BarCount() const;
  int ClampBar(int bar) const;
  int BarTick(int bar) const;  // where bar `bar` (from 1) starts; past the last, the melody's end
  void SendSpan();
  // A beat of bar `bar`: of its usul's cycle where the kudüm plays one, else of the time signature.
  int BeatTicks(const TimelineBar& bar) const;
  int CycleTicks(const TimelineBar& bar) const;  // its kudüm's cycle; 0 for none
  SequencerBeats Beats() const;

  Position m_position = GetSequencerProgress;
  const PlayTimeline* m_timeline = nullptr;
  PracticeSpan m_span;
  PracticeSpan m_given;  // the span as given, for LoopCurrentBar to go back to
  bool m_loopingBar = false;
  double m_speed = 100;
  bool m_muted[kPracticeParts] = {};
  bool m_countIn = false;
  bool m_click = false;
  int m_clickVolume = kDefaultClickVolume;
  int m_meterNum = 0, m_meterDen = 0;
};

// The MIDI channels of the parts muted, a bit each, as SetSequencerMutedChannels takes them.
unsigned MutedChannels(const bool (&muted)[kPracticeParts]);
// A speed as a user reads it: "150", "87.5".
std::string SpeedText(double percent);
// A speed as a user writes it: a decimal number from kMinSpeed to kMaxSpeed; false for anything else.
bool ParseSpeed(const char* text, double* percent);
