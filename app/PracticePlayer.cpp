// The practice player: bars of the timeline into the sequencer's ticks, and the controls a
// musician uses while the piece plays.
#include "PracticePlayer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ResourceText.h"
#include "render/PlayTimeline.h"
#include "render/Renderer.h"
#include "res/Resource.h"
#include "score/UsulCatalogue.h"

namespace {

// The channels of the parts, as the MIDI file writer gives them: the instruments on 0 and 1, both
// kudüm tracks on General MIDI's percussion channel.
constexpr int kPartChannels[kPracticeParts] = {0, 1, 9};
constexpr UINT kPartNames[kPracticeParts] = {IDS_PART_FIRST, IDS_PART_SECOND, IDS_PART_KUDUM};

// A text of the string table with one "%s" filled.
std::string Filled(UINT id, const std::string& value) {
  char text[128];
  std::snprintf(text, sizeof text, ResourceText(id), value.c_str());
  return text;
}

}  // namespace

unsigned MutedChannels(const bool (&muted)[kPracticeParts]) {
  unsigned channels = 0;
  for (int part = 0; part < kPracticeParts; ++part)
    if (muted[part]) channels |= 1u << kPartChannels[part];
  return channels;
}

std::string SpeedText(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", percent);
  return text;
}

bool ParseSpeed(const char* text, double* percent) {
  if (!text || !*text) return false;
  for (const char* c = text; *c; ++c)
    if (!(*c >= '0' && *c <= '9') && *c != '.') return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (errno || *end || !std::isfinite(value) || value < kMinSpeed || value > kMaxSpeed) return false;
  *percent = value;
  return true;
}

void PracticePlayer::SetSpeed(double percent) {
  m_speed = std::clamp(percent, static_cast<double>(kMinSpeed), static_cast<double>(kMaxSpeed));
  SetSequencerSpeed(m_speed);
}

void PracticePlayer::SetMuted(PracticePart part, bool muted) {
  m_muted[static_cast<int>(part)] = muted;
  SetSequencerMutedChannels(MutedChannels(m_muted));
}

void PracticePlayer::SetClick(bool click) {
  m_click = click;
  SetSequencerClick(m_click, m_clickVolume);
}

void PracticePlayer::SetClickVolume(int volume) {
  m_clickVolume = std::clamp(volume, 0, 100);
  SetSequencerClick(m_click, m_clickVolume);
}

void PracticePlayer::Begin(const PlayTimeline& timeline, int meterNum, int meterDen) {
  m_timeline = &timeline;
  m_meterNum = meterNum;
  m_meterDen = meterDen;
  m_given = m_span;
  m_loopingBar = false;
  SetSequencerSpeed(m_speed);
  SetSequencerMutedChannels(MutedChannels(m_muted));
  SetSequencerClick(m_click, m_clickVolume);
  SetSequencerBeats(Beats());
  SendSpan();
}

void PracticePlayer::End() {
  m_timeline = nullptr;
  if (m_loopingBar) m_span = m_given;
  m_loopingBar = false;
}

int PracticePlayer::CycleTicks(const TimelineBar& bar) const {
  const std::vector<TimelineStroke>& strokes = m_timeline->Strokes();
  if (!m_timeline->KudumHeard() || bar.usul < 0 || bar.strokeCount <= 0 ||
      static_cast<size_t>(bar.firstStroke) + static_cast<size_t>(bar.strokeCount) > strokes.size())
    return 0;
  long long ticks = 0;
  for (int stroke = bar.firstStroke; stroke < bar.firstStroke + bar.strokeCount; ++stroke)
    ticks += strokes[static_cast<size_t>(stroke)].ticks;
  return static_cast<int>(std::min<long long>(ticks, 1 << 24));
}

int PracticePlayer::BeatTicks(const TimelineBar& bar) const {
  const int cycle = CycleTicks(bar);
  const int beats = bar.usul >= 0 && bar.usul < kUsulCount ? UsulCatalogue[static_cast<size_t>(bar.usul)].timeValue : 0;
  const int beat = cycle > 0 && beats > 0 ? cycle / beats : m_meterDen > 0 ? 64 * kUnitTicks / m_meterDen : 0;
  return beat >= kUnitTicks ? beat : 0;  // none shorter than a sixty-fourth
}

// The click on every beat of every bar, its first accented; the count-in before the span's first
// bar: that bar's cycle of the kudüm, or a bar of the time signature's beats in clicks.
SequencerBeats PracticePlayer::Beats() const {
  constexpr int kMostBeats = 64;  // of a bar of clicks
  const int barBeats = std::clamp(m_meterNum, 1, kMostBeats);
  SequencerBeats beats;
  const std::span<const TimelineBar> bars = m_timeline->Bars();
  for (size_t i = 0; i < bars.size(); ++i) {
    const int start = bars[i].startTick, beat = BeatTicks(bars[i]);
    if (beat <= 0) continue;
    const int end = i + 1 < bars.size()             ? bars[i + 1].startTick
                    : m_timeline->EndTick() > start ? m_timeline->EndTick()
                                                    : start + barBeats * beat;
    for (int tick = start; tick < end; tick += beat) beats.click.push_back({tick, tick == start});
  }
  if (!m_countIn || bars.empty()) return beats;
  const TimelineBar& first = bars[static_cast<size_t>(ClampBar(m_span.fromBar) - 1)];
  beats.countInAt = first.startTick;
  if (const int cycle = CycleTicks(first); cycle > 0) {
    beats.countInTicks = cycle;
    beats.countInKudum = m_timeline->Strokes()[static_cast<size_t>(first.firstStroke)].tick;
  } else if (const int beat = BeatTicks(first); beat > 0) {
    for (int i = 0; i < barBeats; ++i) beats.countInBeats.push_back({i * beat, i == 0});
    beats.countInTicks = beat * barBeats;
  }
  return beats;
}

int PracticePlayer::BarCount() const { return m_timeline ? static_cast<int>(m_timeline->Bars().size()) : 0; }

int PracticePlayer::ClampBar(int bar) const { return std::clamp(bar, 1, std::max(BarCount(), 1)); }

int PracticePlayer::BarTick(int bar) const {
  if (!m_timeline || bar < 1) return 0;
  if (bar > BarCount()) return m_timeline->EndTick() > 0 ? m_timeline->EndTick() : -1;
  return m_timeline->Bars()[bar - 1].startTick;
}

// The span as ticks: from the first bar's start to the start of the bar after the last, or the
// file's end when the last is the piece's.
void PracticePlayer::SendSpan() {
  SequencerSpan span;
  if (BarCount() > 0) {
    const int from = ClampBar(m_span.fromBar);
    const int to = m_span.toBar <= 0 ? BarCount() : std::max(ClampBar(m_span.toBar), from);
    span.fromTick = BarTick(from);
    // The piece played to its end plays its closing rest too, as the written file does.
    span.toTick = to == BarCount() && m_span.passes == 1 ? -1 : BarTick(to + 1);
  }
  span.passes = m_span.passes;
  span.speedStep = m_span.speedStep;
  SetSequencerSpan(span);
}

void PracticePlayer::TogglePause() {
  if (m_timeline) PauseSequencer(!Paused());
}

bool PracticePlayer::Paused() const { return m_timeline && m_position().paused; }

int PracticePlayer::CurrentBar() const {
  if (!m_timeline) return 0;
  return m_timeline->PlaceAt(m_position().tick).bar + 1;
}

// Within the span: a bar outside it would end the span, or loop, at once.
void PracticePlayer::GoToBar(int bar) {
  if (!m_timeline || BarCount() == 0) return;
  const int from = ClampBar(m_span.fromBar);
  const int to = m_span.toBar <= 0 ? BarCount() : std::max(ClampBar(m_span.toBar), from);
  SeekSequencer(BarTick(std::clamp(bar, from, to)));
}

void PracticePlayer::PreviousBar() { GoToBar(CurrentBar() - 1); }

void PracticePlayer::NextBar() { GoToBar(CurrentBar() + 1); }

void PracticePlayer::LoopCurrentBar() {
  if (!m_timeline) return;
  if (m_loopingBar) {
    m_span = m_given;
    m_loopingBar = false;
    SendSpan();
  } else {
    const int bar = std::max(CurrentBar(), 1);
    LoopBars(bar, bar);
  }
}

void PracticePlayer::LoopBars(int from, int to) {
  if (!m_timeline) return;
  m_span = {ClampBar(from), std::max(ClampBar(to), ClampBar(from)), 0, 0};
  m_loopingBar = true;
  SendSpan();
}

std::string PracticePlayer::StatusText() const {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "  ") + part; };
  if (Speed() != 100) add(Filled(IDS_PLAY_SPEED, SpeedText(Speed())));
  if (m_span.passes != 1 || m_span.fromBar > 1 || m_span.toBar > 0) {
    std::string bars = std::to_string(m_span.fromBar) + "-" + (m_span.toBar > 0 ? std::to_string(m_span.toBar) : "");
    if (m_span.passes != 1) {
      const int pass = m_timeline ? m_position().pass + 1 : 1;
      bars += " " + std::to_string(std::max(pass, 1)) + "/" + (m_span.passes ? std::to_string(m_span.passes) : "∞");
    }
    add(Filled(m_span.passes != 1 ? IDS_PLAY_LOOP : IDS_PLAY_SPAN, bars));
  }
  std::string muted;
  for (int part = 0; part < kPracticeParts; ++part)
    if (m_muted[part]) muted += (muted.empty() ? "" : ", ") + std::string(ResourceText(kPartNames[part]));
  if (!muted.empty()) add(Filled(IDS_PLAY_MUTED, muted));
  if (m_click) add(Filled(IDS_PLAY_CLICK, std::to_string(m_clickVolume)));
  if (m_countIn) add(ResourceText(IDS_PLAY_COUNT_IN));
  if (Paused()) add(ResourceText(IDS_PLAY_PAUSED));
  return text;
}
