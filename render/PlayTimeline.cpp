// The rendering's timeline of bars and strokes, and the place of a tick in it.
#include "PlayTimeline.h"

#include <algorithm>
#include <climits>

void PlayTimeline::Reserve(size_t bars, size_t strokes) {
  m_bars.reset(static_cast<TimelineBar*>(::operator new(bars * sizeof(TimelineBar))));
  m_barRoom = m_barLimit = bars;
  // A cycle is held once at most for each stroke kept, and a bar's stretch has one stroke at least.
  m_held.reserve(strokes);
  m_runs.reset(new CycleRun[strokes]);
  m_strokes.reserve(strokes);
  m_strokeRoom = strokes;
}

void PlayTimeline::Clear(bool kept) {
  m_barCount = 0;
  m_barLimit = kept ? m_barRoom : 0;
  m_held.clear();
  m_strokes.clear();
  m_strokeCount = m_runCount = m_runsShown = 0;
  ++m_clearings;
  m_kudumTick = 0;
  m_endTick = 0;
  m_kudumHeard = false;
}

namespace {

long long PositiveTicks(const PlayTimeline::CycleStroke* strokes, int count) {
  long long sum = 0;
  for (int i = 0; i < count; ++i) sum += strokes[i].ticks > 0 ? strokes[i].ticks : 0;
  return sum;
}

}  // namespace

const PlayTimeline::HeldCycle& PlayTimeline::Hold(const CycleStroke* strokes, int count, int kept, HeldCycle* held) {
  HeldCycle& cycle = held ? *held : m_lastHeld;
  cycle = {count, static_cast<int>(m_held.size()), kept, PositiveTicks(strokes, count), m_clearings};
  m_held.insert(m_held.end(), strokes, strokes + kept);
  return cycle;
}

const std::vector<TimelineStroke>& PlayTimeline::Strokes() const {
  for (; m_runsShown < m_runCount; ++m_runsShown) {
    const CycleRun& run = m_runs[m_runsShown];
    int tick = run.startTick;
    const CycleStroke* held = m_held.data() + run.first;
    for (int i = 0; i < run.count; ++i) {
      const CycleStroke& stroke = held[i];
      m_strokes.push_back({tick, stroke.ticks, stroke.kind, stroke.velocity});
      if (stroke.ticks > 0) tick = Advance(tick, stroke.ticks);
    }
  }
  return m_strokes;
}

TimelinePlace PlayTimeline::PlaceAt(int tick) const {
  TimelinePlace place;
  const TimelineBar* bars = m_bars.get();
  const TimelineBar* bar =
      std::upper_bound(bars, bars + m_barCount, tick, [](int t, const TimelineBar& b) { return t < b.startTick; });
  if (bar == bars) return place;
  place.bar = static_cast<int>(bar - bars) - 1;
  const TimelineBar& current = *(bar - 1);
  const auto first = Strokes().begin() + current.firstStroke;
  const auto last = first + current.strokeCount;
  const auto stroke = std::upper_bound(first, last, tick, [](int t, const TimelineStroke& s) { return t < s.tick; });
  // Before its cycle has begun, or after it has ended, no stroke of this bar sounds: the kudüm runs
  // apart from the melody where a cycle is shorter than its bar.
  if (stroke != first && tick - (stroke - 1)->tick < (stroke - 1)->ticks)
    place.stroke = static_cast<int>(stroke - first) - 1;
  return place;
}
