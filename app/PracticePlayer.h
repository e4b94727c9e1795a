// The practice player: what a musician does to the piece while it plays, one model for the player
// window and for nuv-cli play. Pause and go on where it stopped; go to a bar; play from one bar to
// another, or loop bars a number of times or until stopped, a little faster at each pass; play
// slower or faster than written; mute a part. It acts on the sequencer's player (its seek, its
// tempo's multiplier, the channels it holds back), never on the MIDI file the Play command wrote.
// Bars are counted as played, as the player window shows them ("Ölçü N / M"), and found in the
// timeline of the walk.
#pragma once

#include <functional>
#include <string>

#include "platform/mci/Mci.h"

class PlayTimeline;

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

  // The piece of `timeline` starts: the sequencer takes the span in ticks, the speed and the mutes.
  // A bar beyond the piece is its last.
  void Begin(const PlayTimeline& timeline);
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
  // Loops the bar now playing until stopped; again, plays on to the end of the span as given.
  void LoopCurrentBar();
  // Loops bars `from` to `to` until stopped; LoopCurrentBar then plays on as given.
  void LoopBars(int from, int to);
  // The bar now playing, from 1; 0 before the first or with no piece.
  int CurrentBar() const;

  // What is set, in the words of the string table, for a status line: the speed, the loop and its
  // pass, the muted parts, the pause; "" when nothing is (the piece as written, playing).
  std::string StatusText() const;

 private:
  int BarCount() const;
  int ClampBar(int bar) const;
  int BarTick(int bar) const;  // where bar `bar` (from 1) starts; past the last, the melody's end
  void SendSpan();

  Position m_position = GetSequencerProgress;
  const PlayTimeline* m_timeline = nullptr;
  PracticeSpan m_span;
  PracticeSpan m_given;  // the span as given, for LoopCurrentBar to go back to
  bool m_loopingBar = false;
  double m_speed = 100;
  bool m_muted[kPracticeParts] = {};
};

// The MIDI channels of the parts muted, a bit each, as SetSequencerMutedChannels takes them.
unsigned MutedChannels(const bool (&muted)[kPracticeParts]);
// A speed as a user reads it: "150", "87.5".
std::string SpeedText(double percent);
// A speed as a user writes it: a decimal number from kMinSpeed to kMaxSpeed; false for anything else.
bool ParseSpeed(const char* text, double* percent);
