// The kudüm renderer: at a bar symbol, one cycle of the chosen usul's strokes as percussion notes on
// channel 10, into kudüm buffers 2 and 3. A letter strikes one drum (both buffers the same key) or both
// (different keys, buffer 2 ten ticks later).
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "PlayTimeline.h"
#include "TrackEncoder.h"
#include "app/NuvDlg.h"
#include "score/UsulCatalogue.h"

namespace {

constexpr int kLowTom = 45;
constexpr int kLowMidTom = 47;
constexpr int kNoteOn = 0x99;   // channel 10
constexpr int kNoteOff = 0x89;
constexpr int kOffVelocity = 0x46;

struct StrokeLetter {
  char letter;
  int velocity;
  int key2, gap2;  // buffer 2
  int key3, gap3;  // buffer 3
};

constexpr StrokeLetter kStrokeLetters[] = {
    {'a', 89, kLowTom, 6, kLowTom, 6},      {'b', 63, kLowTom, 6, kLowTom, 6},
    {'c', 45, kLowTom, 6, kLowTom, 6},      {'z', 89, kLowMidTom, 6, kLowMidTom, 6},
    {'y', 63, kLowMidTom, 6, kLowMidTom, 6}, {'x', 45, kLowMidTom, 6, kLowMidTom, 6},
    {'k', 89, kLowTom, 16, kLowMidTom, 6},  {'h', 63, kLowTom, 16, kLowMidTom, 6},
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
    for (size_t d = 0; d < std::size(kDurationValues) && m_valid; ++d) {
      const unsigned wrapped = static_cast<unsigned>(unitTicks) * static_cast<unsigned>(kDurationValues[d]) * 4u;
      m_ticks[d] = static_cast<int>(wrapped) / meterDen;
      if (m_ticks[d] > longest) longest = m_ticks[d];
    }
    // Neither delta of a stroke is longer than the stroke.
    m_largestStroke = m_valid ? 6 + 2 * DeltaSize(longest) : 0;
  }

  // False for a letter or duration character the tables do not know: such a stroke is passed over.
  bool StrokeOf(char letter, char duration, int buffer, Stroke* stroke) const {
    const int l = kStrokeTables.letter[static_cast<unsigned char>(letter)];
    const int d = kStrokeTables.duration[static_cast<unsigned char>(duration)];
    if (l == 0 || d == 0 || !m_valid) return false;
    const StrokeLetter& found = kStrokeLetters[l - 1];
    // The gap never exceeds the stroke, and a length below 0 counts as 0: no delta is ever negative.
    const int ticks = m_ticks[d - 1];
    const int length = ticks > 0 ? ticks : 0;
    const int gap = buffer == 2 ? found.gap2 : found.gap3;
    stroke->key = buffer == 2 ? found.key2 : found.key3;
    stroke->velocity = found.velocity;
    stroke->gap = gap < length ? gap : length;
    stroke->sounding = length - stroke->gap;
    return true;
  }

  // The strokes of `pattern` as they sound, onto the bar opened last in `timeline`: each with its
  // length, its drum or drums and its force.
  void Record(const char* pattern, int length, PlayTimeline& timeline) const {
    for (int i = 0; i + 1 < length; i += 2) {
      const int l = kStrokeTables.letter[static_cast<unsigned char>(pattern[i])];
      Stroke stroke;
      if (!StrokeOf(pattern[i], pattern[i + 1], 3, &stroke)) continue;
      const StrokeLetter& found = kStrokeLetters[l - 1];
      const StrokeKind kind = found.key2 != found.key3 ? StrokeKind::Both
                              : found.key3 == kLowTom ? StrokeKind::Dum
                                                      : StrokeKind::Tek;
      timeline.AddStroke(stroke.gap + stroke.sounding, kind, found.velocity);
    }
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

// The bytes of the cycle rendered last for each of the piece's two usuls, in both kudüm buffers. Every
// bar of an usul at one duration unit has the same bytes, so the bars after the first are copied from
// here, also where the bars change usul one after another; a bar at another unit length is rendered
// anew and kept instead.
struct Cycle {
  const char* pattern = nullptr;  // the catalogue's, which lives as long as the program
  int length = 0, unitTicks = 0, meterDen = 0;
  int size[2] = {};  // bytes in buffers 2 and 3
  unsigned char bytes[2][2048];  // 16 bytes at most for each of a pattern's strokes
};
Cycle s_cycles[2];

bool IsLastCycle(const Cycle& cycle, const char* pattern, int length, int unitTicks, int meterDen) {
  return cycle.pattern == pattern && cycle.length == length && cycle.unitTicks == unitTicks &&
         cycle.meterDen == meterDen;
}

void KeepCycle(Cycle& cycle, const char* pattern, int length, int unitTicks, int meterDen,
               const unsigned char* bytes2, int size2, const unsigned char* bytes3, int size3) {
  cycle.pattern = nullptr;
  if (size2 > static_cast<int>(sizeof cycle.bytes[0]) || size3 > static_cast<int>(sizeof cycle.bytes[1])) return;
  std::memcpy(cycle.bytes[0], bytes2, static_cast<size_t>(size2));
  std::memcpy(cycle.bytes[1], bytes3, static_cast<size_t>(size3));
  cycle.size[0] = size2;
  cycle.size[1] = size3;
  cycle.pattern = pattern;
  cycle.length = length;
  cycle.unitTicks = unitTicks;
  cycle.meterDen = meterDen;
}

bool FitsFrom(int pos, int size) { return pos >= 0 && pos <= kTrackBufSize - size; }

}  // namespace

// Appends the bar's cycle to both kudüm buffers: buffer 3 from kudumPos, whose new end comes back, and
// buffer 2 from m_kudumPos2, which moves on by its own bytes. -1, and nothing written, when the bar does
// not fit whole in either buffer.
int CNuvDlg::RenderKudumBar(int textPos, int kudumPos) {
  const int bar = BarEntryAt(textPos);
  if (bar >= m_barCount || m_barPos[bar] != textPos) return kudumPos;  // no bar symbol there

  const bool firstUsul = m_barUsul[bar] == 1;
  const int entry = (firstUsul ? m_cmbUsul1 : m_cmbUsul2).GetCurSel();
  // A selector with no current entry chooses no usul: the bar gets no strokes.
  if (entry < 0) return kudumPos;
  const long long index = static_cast<long long>(entry) + (firstUsul ? m_usul1 : m_usul2);
  // Past the catalogue ("Kudüm yok" of the last family, or a failed identification): no strokes.
  if (index < 0 || index >= kUsulCount) return kudumPos;
  // A denominator of 0 or below gives no beat length: no strokes, and never a division by zero.
  if (m_meterDen <= 0) return kudumPos;

  const char* pattern = UsulCatalogue[index].pattern.data();
  const int length = static_cast<int>(UsulCatalogue[index].pattern.size());
  const StrokeTimer timer(m_unitTicks, m_meterDen);
  // The whole bar or nothing, so that both kudüm tracks stay whole cycles of equal length.
  Cycle& cycle = s_cycles[firstUsul ? 0 : 1];
  if (IsLastCycle(cycle, pattern, length, m_unitTicks, m_meterDen)) {
    if (!FitsFrom(m_kudumPos2, cycle.size[0]) || !FitsFrom(kudumPos, cycle.size[1])) return -1;
    std::memcpy(m_trackBuf[2] + m_kudumPos2, cycle.bytes[0], static_cast<size_t>(cycle.size[0]));
    std::memcpy(m_trackBuf[3] + kudumPos, cycle.bytes[1], static_cast<size_t>(cycle.size[1]));
    m_kudumPos2 += cycle.size[0];
    m_timeline.SetBarUsul(static_cast<int>(index));
    timer.Record(pattern, length, m_timeline);
    return kudumPos + cycle.size[1];
  }
  if (!timer.FitFrom(m_kudumPos2, pattern, length, 2) || !timer.FitFrom(kudumPos, pattern, length, 3)) return -1;
  m_timeline.SetBarUsul(static_cast<int>(index));
  timer.Record(pattern, length, m_timeline);
  const int start2 = m_kudumPos2;
  m_kudumPos2 = timer.Put(m_trackBuf[2], m_kudumPos2, pattern, length, 2);
  const int end = timer.Put(m_trackBuf[3], kudumPos, pattern, length, 3);
  KeepCycle(cycle, pattern, length, m_unitTicks, m_meterDen, m_trackBuf[2] + start2, m_kudumPos2 - start2,
            m_trackBuf[3] + kudumPos, end - kudumPos);
  return end;
}

// Appends the strokes of `pattern` (`length` characters) to kudüm buffer 2 or 3 from kudumPos and returns
// the position after them; -1, and nothing written, when they do not fit in the buffer.
int CNuvDlg::RenderStrokes(int kudumPos, const char* pattern, int length, int buffer) {
  if (buffer != 2 && buffer != 3) return -1;
  if (!pattern) return kudumPos;
  const StrokeTimer timer(m_unitTicks, m_meterDen);
  if (!timer.FitFrom(kudumPos, pattern, length, buffer)) return -1;
  return timer.Put(m_trackBuf[buffer], kudumPos, pattern, length, buffer);
}
