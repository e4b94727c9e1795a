// Reading the MIDI files the sequencer plays; see MidiEvents.h.
#include "MidiEvents.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

bool ReadMidiFile(const char* path, std::string* data) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  data->clear();
  char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data->append(buffer, got);
  const bool failed = std::ferror(file);
  std::fclose(file);
  return !failed;
}

MCIERROR ReadTiming(const char* path, MidiTiming* timing) {
  constexpr size_t kTimingBytes = 29;  // the header chunk, the first track's, an event of 7 bytes
  std::string data;
  if (!ReadMidiFile(path, &data)) return MCIERR_FILE_NOT_FOUND;
  const size_t size = std::min(data.size(), kTimingBytes);
  const auto* start = reinterpret_cast<const unsigned char*>(data.data());
  if (size < 14 || std::memcmp(start, "MThd\0\0\0\6", 8) != 0) return MCIERR_INVALID_FILE;
  const int value = start[12] << 8 | start[13];
  timing->division = value & 0x8000 ? 0 : value;
  constexpr unsigned char kSetTempo[] = {0x00, 0xFF, 0x51, 0x03};  // at delta time 0
  const bool opensWithTempo = size >= kTimingBytes && std::memcmp(start + 14, "MTrk", 4) == 0 &&
                              std::memcmp(start + 22, kSetTempo, sizeof kSetTempo) == 0;
  timing->quarterMicros = opensWithTempo ? start[26] << 16 | start[27] << 8 | start[28] : 0;
  timing->tempos = ReadTempoMap(data, &timing->lastTick);
  return 0;
}

std::vector<TempoChange> ReadTempoMap(const std::string& data, long long* lastTick) {
  std::vector<TempoChange> tempos;
  long long last = 0;
  WalkMidiEvents(
      data, [&](int, long long tick, int, int, int) { last = std::max(last, tick); },
      [&](int, long long tick, int type, const unsigned char* bytes, unsigned length) {
        if (type == 0x51 && length == 3) tempos.push_back({tick, bytes[0] << 16 | bytes[1] << 8 | bytes[2]});
        if (type != 0x2F) last = std::max(last, tick);
      });
  if (lastTick) *lastTick = last;
  // The tracks play at once: their changes in the order of their ticks, a track's before a later one's.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  return tempos;
}

int TicksToMs(long long ticks, const std::vector<TempoChange>& tempos, long long quarterMicros, int division) {
  // Ticks times microseconds, summed over the stretches and divided once: one tempo gives what the
  // single-tempo TicksToMs gives.
  if (division <= 0) return 0;
  long long sum = 0, at = 0, tempo = quarterMicros;
  for (const TempoChange& change : tempos) {
    if (change.tick >= ticks) break;
    sum += (change.tick - at) * tempo;
    at = change.tick;
    tempo = change.quarterMicros;
  }
  if (ticks > at) sum += (ticks - at) * tempo;
  return static_cast<int>(sum / division / 1000);
}

long long LastSoundTick(const std::string& data) {
  long long last = 0;
  int sounding[16][128] = {};
  int soundingTrack = -1;
  const bool walked = WalkMidiEvents(data, [&](int track, long long tick, int status, int key, int velocity) {
    if (track != soundingTrack) {
      std::memset(sounding, 0, sizeof sounding);
      soundingTrack = track;
    }
    const int kind = status & 0xF0, channel = status & 0x0F;
    if (status >= 0xF0) return;
    if (kind == 0x90 && velocity > 0 && channel == kPercussionChannel) {
      last = std::max(last, tick);
    } else if (kind == 0x90 && velocity > 0) {
      ++sounding[channel][key];
    } else if ((kind == 0x80 || kind == 0x90) && sounding[channel][key] > 0) {
      --sounding[channel][key];
      last = std::max(last, tick);
    }
  });
  return walked ? last : -1;
}

bool MidiFilePresets(const std::string& data, std::vector<int>* keys) {
  constexpr int kDrumBank = 128;
  keys->clear();
  bool known = true;
  // Each channel's first program change and first note, by tick, then track, then order in it: the
  // tracks are walked one after another, and are played together.
  struct First {
    long long tick = LLONG_MAX;
    int track = 0;
    long long event = 0;
  };
  First program[16], note[16];
  long long event = 0;
  const auto keepEarliest = [](First& first, int track, long long tick, long long at) {
    if (tick < first.tick) first = {tick, track, at};
  };
  const bool walked = WalkMidiEvents(data, [&](int track, long long tick, int status, int first, int second) {
    const int kind = status & 0xF0, channel = status & 0x0F;
    ++event;
    if (status >= 0xF0 || (kind == 0xB0 && (first == 0 || first == 32))) {
      known = false;
    } else if (kind == 0xC0) {
      keys->push_back(channel == kPercussionChannel ? kDrumBank * 128 + first : first);
      keepEarliest(program[channel], track, tick, event);
    } else if (kind == 0x90 && second > 0) {
      keepEarliest(note[channel], track, tick, event);
    }
  });
  // A note on the preset the channel starts with; at the tick of its program change in another track,
  // it may be played first.
  for (int channel = 0; channel < 16; ++channel) {
    const First &chosen = program[channel], &played = note[channel];
    if (played.tick < chosen.tick ||
        (played.tick == chosen.tick && (played.track != chosen.track || played.event < chosen.event)))
      keys->push_back(channel == kPercussionChannel ? kDrumBank * 128 : 0);
  }
  std::sort(keys->begin(), keys->end());
  keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
  return walked && known;
}
