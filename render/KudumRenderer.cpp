// The kudüm renderer: at a bar symbol, one cycle of the chosen usul's strokes as percussion notes on
// channel 10, into kudüm buffers 2 and 3. A letter strikes one drum (both buffers the same key) or both
// (different keys, buffer 2 ten ticks later). A beat is one of the denominator of the bar's usul: the
// second usul's own time signature, where the note file gives one, scales its strokes.
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "PlayTimeline.h"
#include "Renderer.h"
#include "TrackEncoder.h"
#include "score/UsulCatalogue.h"
#include "score/UsulIdentifier.h"

namespace {

constexpr int kLowTom = 45;
constexpr int kLowMidTom = 47;
constexpr int kNoteOn = 0x99;  // channel 10
constexpr int kNoteOff = 0x89;
constexpr int kOffVelocity = 0x46;

struct StrokeLetter {
  char letter;
  int velocity;
  int key2, gap2;  // buffer 2
  int key3, gap3;  // buffer 3
};

constexpr StrokeLetter kStrokeLetters[] = {
    {'a', 89, kLowTom, 6, kLowTom, 6},       {'b', 63, kLowTom, 6, kLowTom, 6},
    {'c', 45, kLowTom, 6, kLowTom, 6},       {'z', 89, kLowMidTom, 6, kLowMidTom, 6},
    {'y', 63, kLowMidTom, 6, kLowMidTom, 6}, {'x', 45, kLowMidTom, 6, kLowMidTom, 6},
    {'k', 89, kLowTom, 16, kLowMidTom, 6},   {'h', 63, kLowTom, 16, kLowMidTom, 6},
    {'g', 127, kLowTom, 16, kLowMidTom, 6},
};

// Duration characters and their lengths in sixteenths of a beat.
constexpr std::string_view kDurationChars = "'!123456";
constexpr int kDurationValues[] = {4, 8, 16, 32, 48, 64, 80, 96};

// Every stroke of every bar is looked at several times (the sizes of both buffers first, then the
// events), so letters and duration characters are found through tables of all bytes: 1 + the
// entry's index, 0 for a character the tables do not know.
struct StrokeTables {
  std::array<unsigned char, 256> letter{}, duration{};
};

constexpr StrokeTables MakeStrokeTables() {
  StrokeTables tables;
  for (size_t i = 0; i < std::size(kStrokeLetters); ++i)
    tables.letter[static_cast<unsigned char>(kStrokeLetters[i].letter)] = static_cast<unsigned char>(i + 1);
  for (size_t i = 0; i < kDurationChars.size(); ++i)
    tables.duration[static_cast<unsigned char>(kDurationChars[i])] = static_cast<unsigned char>(i + 1);
  return tables;
}

constexpr StrokeTables kStrokeTables = MakeStrokeTables();

// One stroke in one buffer: its note-on `gap` ticks after the previous event, its note-off `sounding`
// ticks after that.
struct Stroke {
  int key;
  int velocity;
  int gap;
  int sounding;
};

// The strokes of patterns at one duration unit and denominator: the ticks of each duration character
// are worked out once, not at every stroke.
class StrokeTimer {
 public:
  StrokeTimer(int unitTicks, int meterDen) : m_valid(meterDen > 0) {
    // 32-bit, multiplications first, one truncating division; the product wraps instead of overflowing.
    int longest = 0;
    for (size_t duration = 0; duration < std::size(kDurationValues) && m_valid; ++duration) {
      const unsigned wrapped = static_cast<unsigned>(unitTicks) * static_cast<unsigned>(kDurationValues[duration]) * 4u;
      m_ticks[duration] = static_cast<int>(wrapped) / meterDen;
      if (m_ticks[duration] > longest) longest = m_ticks[duration];
    }
    // Neither delta of a stroke is longer than the stroke.
    m_largestStroke = m_valid ? 6 + 2 * DeltaSize(longest) : 0;
  }

  // False for a letter or duration character the tables do not know: such a stroke is passed over.
  bool StrokeOf(char letter, char duration, int buffer, Stroke* stroke) const {
    const int letterIndex = kStrokeTables.letter[static_cast<unsigned char>(letter)];
    const int durationIndex = kStrokeTables.duration[static_cast<unsigned char>(duration)];
    if (letterIndex == 0 || durationIndex == 0 || !m_valid) return false;
    const StrokeLetter& found = kStrokeLetters[letterIndex - 1];
    // The gap never exceeds the stroke, and a length below 0 counts as 0: no delta is ever negative.
    const int ticks = m_ticks[durationIndex - 1];
    const int length = ticks > 0 ? ticks : 0;
    const int gap = buffer == 2 ? found.gap2 : found.gap3;
    stroke->key = buffer == 2 ? found.key2 : found.key3;
    stroke->velocity = found.velocity;
    stroke->gap = gap < length ? gap : length;
    stroke->sounding = length - stroke->gap;
    return true;
  }

  // The strokes of `pattern` as they sound, for the timeline: each with its length, its drum or drums
  // and its force. Returns how many went into `out`, which has room for half of `length`.
  int Record(const char* pattern, int length, PlayTimeline::CycleStroke* out) const {
    int count = 0;
    for (int i = 0; i + 1 < length; i += 2) {
      const int letterIndex = kStrokeTables.letter[static_cast<unsigned char>(pattern[i])];
      Stroke stroke;
      if (!StrokeOf(pattern[i], pattern[i + 1], 3, &stroke)) continue;
      const StrokeLetter& found = kStrokeLetters[letterIndex - 1];
      const StrokeKind kind = found.key2 != found.key3 ? StrokeKind::Both
                              : found.key3 == kLowTom  ? StrokeKind::Dum
                                                       : StrokeKind::Tek;
      out[count++] = {stroke.gap + stroke.sounding, kind, found.velocity};
    }
    return count;
  }

  // Bytes the strokes of `pattern` take in `buffer`.
  int Size(const char* pattern, int length, int buffer) const {
    int size = 0;
    Stroke stroke;
    for (int i = 0; i + 1 < length; i += 2)
      if (StrokeOf(pattern[i], pattern[i + 1], buffer, &stroke))
        size += 6 + DeltaSize(stroke.gap) + DeltaSize(stroke.sounding);
    return size;
  }

  // Whether the strokes of `pattern` fit in the buffer from pos. Far from the end the
  // largest stroke tells at once; only near it are the strokes counted.
  bool FitFrom(int pos, const char* pattern, int length, int buffer) const {
    if (pos < 0 || pos > kTrackBufSize) return false;
    const int strokes = length > 0 ? length / 2 : 0;
    if (strokes <= (kTrackBufSize - pos) / (m_largestStroke > 0 ? m_largestStroke : 1)) return true;
    return pos <= kTrackBufSize - Size(pattern, length, buffer);
  }

  // Writes the strokes of `pattern` into `buf` from pos, whose room the caller has made sure of.
  int Put(unsigned char* buf, int pos, const char* pattern, int length, int buffer) const {
    Stroke stroke;
    for (int i = 0; i + 1 < length; i += 2) {
      if (!StrokeOf(pattern[i], pattern[i + 1], buffer, &stroke)) continue;
      pos = PutDelta(buf, pos, stroke.gap);
      buf[pos++] = kNoteOn;
      buf[pos++] = static_cast<unsigned char>(stroke.key);
      buf[pos++] = static_cast<unsigned char>(stroke.velocity);
      pos = PutDelta(buf, pos, stroke.sounding);
      buf[pos++] = kNoteOff;
      buf[pos++] = static_cast<unsigned char>(stroke.key);
      buf[pos++] = kOffVelocity;
    }
    return pos;
  }

 private:
  bool m_valid;
  int m_ticks[std::size(kDurationValues)] = {};
  int m_largestStroke;  // bytes
};

}  // namespace

int Renderer::RenderKudumBar(const Score& score, KudumUsuls usuls, int textPos, int kudumPos) {
  const int bar = BarAt(score.bars, textPos);
  if (bar < 0) return kudumPos;
  const int side = score.bars.usul[bar] != 1;
  return RenderKudumCycle(side, KudumUsul(score, usuls, side), UsulDenominator(score.note, side + 1), kudumPos);
}

int Renderer::KudumUsul(const Score& score, KudumUsuls usuls, int side) {
  const int usul = usuls[static_cast<size_t>(side)];
  if (usul < 0 || usul >= kUsulCount) return kNoUsul;
  // A denominator of 0 or below gives no beat length: no strokes, and never a division by zero.
  if (UsulDenominator(score.note, side + 1) <= 0) return kNoUsul;
  return usul;
}

int Renderer::RenderNewCycle(int side, int usul, int meterDen, int kudumPos) {
  const int unitTicks = articulation.unitTicks;
  int& kudumPos2 = tracks.kudumPos2;
  KudumCycle& cycle = m_cycles[side];
  const std::string_view strokes = UsulCatalogue[usul].pattern;
  const char* pattern = strokes.data();
  const int length = static_cast<int>(strokes.size());
  const StrokeTimer timer(unitTicks, meterDen);
  // The whole bar or nothing, so that both kudüm tracks stay whole cycles of equal length.
  if (!timer.FitFrom(kudumPos2, pattern, length, 2) || !timer.FitFrom(kudumPos, pattern, length, 3)) return -1;
  timeline.SetBarUsul(usul);
  // The strokes go into the cycle kept, part by part for a pattern longer than it holds.
  cycle.usul = -1;
  cycle.held = {};
  constexpr int kPart = 2 * KudumCycle::kMaxStrokes;
  for (int from = 0; from < length; from += kPart) {
    cycle.strokeCount = timer.Record(pattern + from, length - from < kPart ? length - from : kPart, cycle.strokes);
    // The timeline holds a cycle of one part for the bars that copy it.
    timeline.AddCycle(cycle.strokes, cycle.strokeCount, length <= kPart ? &cycle.held : nullptr);
  }
  const int start2 = kudumPos2;
  kudumPos2 = timer.Put(tracks.bytes[2], kudumPos2, pattern, length, 2);
  const int end = timer.Put(tracks.bytes[3], kudumPos, pattern, length, 3);
  // Kept for the next bars unless the pattern or its bytes are too long for it.
  const int size2 = kudumPos2 - start2, size3 = end - kudumPos;
  if (length <= kPart && size2 <= static_cast<int>(sizeof cycle.bytes[0]) &&
      size3 <= static_cast<int>(sizeof cycle.bytes[1])) {
    std::memcpy(cycle.bytes[0], tracks.bytes[2] + start2, static_cast<size_t>(size2));
    std::memcpy(cycle.bytes[1], tracks.bytes[3] + kudumPos, static_cast<size_t>(size3));
    cycle.size[0] = size2;
    cycle.size[1] = size3;
    cycle.usul = usul;
    cycle.unitTicks = unitTicks;
    cycle.meterDen = meterDen;
  }
  return end;
}

// -1, and nothing written, when the strokes do not fit in the buffer.
int Renderer::RenderStrokes(int kudumPos, const char* pattern, int length, int buffer, int meterDen) {
  if (buffer != 2 && buffer != 3) return -1;
  if (!pattern) return kudumPos;
  const StrokeTimer timer(articulation.unitTicks, meterDen);
  if (!timer.FitFrom(kudumPos, pattern, length, buffer)) return -1;
  return timer.Put(tracks.bytes[buffer], kudumPos, pattern, length, buffer);
}
