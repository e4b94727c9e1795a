// The timeline of one rendering: where each bar starts as it is played (repeats and jumps taken),
// the usul whose cycle the kudüm plays in it, and each stroke of that cycle with its kind. Whoever
// shows the piece while it plays maps the player's position, in MIDI ticks, onto it.
#pragma once

#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <vector>

// What a stroke sounds: the low drum (düm), the high one (tek), or both.
enum class StrokeKind { Dum, Tek, Both };

struct TimelineStroke {
  int tick;   // where the stroke starts on the kudüm tracks
  int ticks;  // its length
  StrokeKind kind;
  int velocity;
};

struct TimelineBar {
  int startTick;                         // where its first note or rest starts on the melody tracks
  int usul = -1;                         // catalogue index of the cycle the kudüm plays in it; -1 for none
  int firstStroke = 0, strokeCount = 0;  // its cycle, in the strokes of the timeline
  int textPos = -1;                      // where it is written: its first note's in the note text
};

// Where the player is, as the timeline sees it.
struct TimelinePlace {
  int bar = -1;     // the bar now playing, from 0; -1 before the first one
  int stroke = -1;  // the stroke of its cycle now sounding, from 0; -1 for none
};

class PlayTimeline {
 public:
  // Room for the most a rendering can hold, made once so that the walk itself never allocates.
  void Reserve(size_t bars, size_t strokes);
  // Empties it for the next rendering; `kept` false when nothing will show that rendering: then it
  // keeps no bar, and so no stroke either, and stays empty.
  void Clear(bool kept = true);

  // The bar whose first note starts at `tick`, written at `textPos` (its duration digit in the note
  // text); further bars beyond the room are not kept.
  void OpenBar(int tick, int textPos = -1) {
    if (m_barCount < m_barLimit) {
      TimelineBar* bar = std::construct_at(m_bars.get() + m_barCount++, TimelineBar{tick});
      bar->textPos = textPos;
    }
  }
  // The cycle of the bar opened last: one stroke after another from where the previous cycle ended,
  // each with its length, its drum or drums and its force.
  struct CycleStroke {
    int ticks;
    StrokeKind kind;
    int velocity;
  };
  // Where the timeline holds a cycle's strokes, for whoever renders the same cycle again: given back
  // to AddCycle with the same strokes, the bar refers to them instead of taking a copy. Made void by
  // Clear; whoever changes the strokes makes it void too (`HeldCycle{}`).
  struct HeldCycle {
    int count = -1;       // strokes of the cycle; -1: none held
    int first = 0;        // the first of them in the timeline's own
    int kept = 0;         // how many of them are there
    long long ticks = 0;  // their lengths above 0, summed
    unsigned long long clearing = 0;
  };
  // Inline, as every bar of the walk comes here: a held cycle takes no more than its bar's stretch.
  void AddCycle(const CycleStroke* strokes, int count, HeldCycle* held = nullptr) {
    // The kudüm keeps its own time whether or not a bar can take the strokes: the first that have
    // room are kept.
    TimelineBar* bar = m_barCount == 0 ? nullptr : m_bars.get() + m_barCount - 1;
    const size_t room = bar ? m_strokeRoom - m_strokeCount : 0;
    const int kept = count < 0 ? 0 : static_cast<size_t>(count) < room ? count : static_cast<int>(room);
    const HeldCycle& cycle = held && held->clearing == m_clearings && held->count == count && held->kept >= kept
                                 ? *held
                                 : Hold(strokes, count, kept, held);
    if (kept > 0) {
      if (bar->strokeCount == 0) bar->firstStroke = static_cast<int>(m_strokeCount);
      m_runs[m_runCount++] = {cycle.first, kept, m_kudumTick};
      m_strokeCount += static_cast<size_t>(kept);
      bar->strokeCount += kept;
    }
    m_kudumTick = Advance(m_kudumTick, cycle.ticks);
  }
  void SetBarUsul(int usul) {
    if (m_barCount > 0) m_bars.get()[m_barCount - 1].usul = usul;
  }

  // Whether the kudüm is heard at all: the file writer leaves its tracks empty for "Kudüm yok".
  void SetKudumHeard(bool heard) { m_kudumHeard = heard; }
  bool KudumHeard() const { return m_kudumHeard; }

  std::span<const TimelineBar> Bars() const { return {m_bars.get(), m_barCount}; }
  // Where the last bar ends on the melody tracks, before the file's closing rest; 0 until known.
  void SetEndTick(int tick) { m_endTick = tick; }
  int EndTick() const { return m_endTick; }
  // Worked out from the cycles of the bars when first asked for after a rendering: the walk keeps
  // each cycle once, and each bar's place in it.
  const std::vector<TimelineStroke>& Strokes() const;

  // The bar whose melody has started by `tick`, and the stroke of its cycle that has started by then
  // and not ended.
  TimelinePlace PlaceAt(int tick) const;

 private:
  // Where the kudüm is after `ticks` more from `tick`: at the end of an int once it gets there.
  static int Advance(int tick, long long ticks) {
    return ticks > INT_MAX - tick ? INT_MAX : tick + static_cast<int>(ticks);
  }
  // Takes the first `kept` of a cycle's strokes into the held ones, and says where they are, in `held`
  // too when given.
  const HeldCycle& Hold(const CycleStroke* strokes, int count, int kept, HeldCycle* held);

  // A stretch of the held strokes as one bar plays them from startTick on.
  struct CycleRun {
    int first, count;
    int startTick;
  };
  // The bars in order, in room made once and taken one bar at a time: a bar is one store, with no
  // vector's growth in the walk's code, and the room costs memory only as far as bars are kept.
  struct FreeRoom {
    void operator()(TimelineBar* bars) const { ::operator delete(bars); }
  };
  std::unique_ptr<TimelineBar, FreeRoom> m_bars;
  size_t m_barCount = 0, m_barRoom = 0;
  size_t m_barLimit = 0;            // bars this rendering keeps at most: the room, or none
  std::vector<CycleStroke> m_held;  // each cycle's strokes once
  HeldCycle m_lastHeld;             // for a cycle that nobody holds
  // The strokes of the bars in order: an array, so that a bar's stretch is one store.
  std::unique_ptr<CycleRun[]> m_runs;
  size_t m_runCount = 0;
  size_t m_strokeRoom = 0;   // strokes kept at most
  size_t m_strokeCount = 0;  // strokes kept, as Strokes() gives them
  unsigned long long m_clearings = 0;
  mutable std::vector<TimelineStroke> m_strokes;
  mutable size_t m_runsShown = 0;  // the runs in m_strokes
  int m_kudumTick = 0;             // where the next cycle starts on the kudüm tracks
  int m_endTick = 0;
  bool m_kudumHeard = false;
};
