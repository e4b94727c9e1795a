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

void PlayTimeline::AddStroke(int ticks, StrokeKind kind, int velocity) {
  // The kudüm keeps its own time whether or not a bar can take the stroke.
  const int tick = m_kudumTick;
  if (ticks > 0) m_kudumTick = ticks > INT_MAX - m_kudumTick ? INT_MAX : m_kudumTick + ticks;
  if (m_bars.empty() || m_strokes.size() >= m_strokes.capacity()) return;
  TimelineBar& bar = m_bars.back();
  if (bar.strokeCount == 0) bar.firstStroke = static_cast<int>(m_strokes.size());
  m_strokes.push_back({tick, ticks, kind, velocity});
  ++bar.strokeCount;
}

void PlayTimeline::SetBarUsul(int usul) {
  if (!m_bars.empty()) m_bars.back().usul = usul;
}

TimelinePlace PlayTimeline::PlaceAt(int tick) const {
  TimelinePlace place;
  const auto bar = std::upper_bound(m_bars.begin(), m_bars.end(), tick,
                                    [](int t, const TimelineBar& b) { return t < b.startTick; });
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
