// The rendering's timeline of bars and strokes, and the place of a tick in it.
#include "PlayTimeline.h"

#include <algorithm>
#include <climits>

void PlayTimeline::Reserve(size_t bars, size_t strokes) {
  m_bars.reserve(bars);
  m_strokes.reserve(strokes);
}

void PlayTimeline::Clear() {
  m_bars.clear();
  m_strokes.clear();
  m_kudumTick = 0;
  m_kudumHeard = false;
}

void PlayTimeline::OpenBar(int tick) {
  if (m_bars.size() < m_bars.capacity()) m_bars.push_back({tick});
}

void PlayTimeline::AddCycle(const CycleStroke* strokes, int count) {
  // The kudüm keeps its own time whether or not a bar can take the strokes: the first that have
  // room are kept.
  TimelineBar* bar = m_bars.empty() ? nullptr : &m_bars.back();
  const size_t room = bar ? m_strokes.capacity() - m_strokes.size() : 0;
  const int kept = count < 0 ? 0 : static_cast<size_t>(count) < room ? count : static_cast<int>(room);
  if (kept > 0 && bar->strokeCount == 0) bar->firstStroke = static_cast<int>(m_strokes.size());
  for (int i = 0; i < count; ++i) {
    const int tick = m_kudumTick, ticks = strokes[i].ticks;
    if (ticks > 0) m_kudumTick = ticks > INT_MAX - m_kudumTick ? INT_MAX : m_kudumTick + ticks;
    if (i < kept) m_strokes.push_back({tick, ticks, strokes[i].kind, strokes[i].velocity});
  }
  if (bar) bar->strokeCount += kept;
}

TimelinePlace PlayTimeline::PlaceAt(int tick) const {
  TimelinePlace place;
  const auto bar =
      std::upper_bound(m_bars.begin(), m_bars.end(), tick, [](int t, const TimelineBar& b) { return t < b.startTick; });
  if (bar == m_bars.begin()) return place;
  place.bar = static_cast<int>(bar - m_bars.begin()) - 1;
  const TimelineBar& current = *(bar - 1);
  const auto first = m_strokes.begin() + current.firstStroke;
  const auto last = first + current.strokeCount;
  const auto stroke = std::upper_bound(first, last, tick, [](int t, const TimelineStroke& s) { return t < s.tick; });
  // Before its cycle has begun, or after it has ended, no stroke of this bar sounds: the kudüm runs
  // apart from the melody where a cycle is shorter than its bar.
  if (stroke != first && tick - (stroke - 1)->tick < (stroke - 1)->ticks)
    place.stroke = static_cast<int>(stroke - first) - 1;
  return place;
}
