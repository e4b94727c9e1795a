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

namespace {

// One event of a track as the player plays it: its tick, its bytes with their status byte, and at
// one tick, its place: what stays before the count-in (0), the count-in (1), what comes after (2).
struct PlayedEvent {
  long long tick;
  int order;
  std::string bytes;
};

unsigned Word(const std::string& data, size_t at) {
  unsigned value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(data[at + i]);
  return value;
}

void PutWord(std::string& out, size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void PutQuantity(std::string& out, unsigned long long value) {
  char bytes[10];
  int count = 0;
  do {
    bytes[count++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value && count < 10);
  while (count > 1) out += static_cast<char>(bytes[--count] | 0x80);
  out += bytes[0];
}

// The events of the track in data[begin, end), its End of Track apart (at `endTick`); false for what
// BuildPlayedFile does not take.
bool ReadTrack(const std::string& data, size_t begin, size_t end, std::vector<PlayedEvent>* events,
               long long* endTick) {
  long long tick = 0;
  unsigned char status = 0;
  for (size_t pos = begin; pos < end;) {
    unsigned delta = 0;
    if (!ReadQuantity(data, &pos, &delta) || pos >= end) return false;
    tick += delta;
    unsigned char byte = static_cast<unsigned char>(data[pos]);
    if (byte & 0x80) {
      ++pos;
      if (byte < 0xF0) status = byte;
    } else {
      byte = status;
    }
    if (byte == 0xFF) {
      const size_t start = pos - 1;
      unsigned length = 0;
      if (pos >= end || (++pos, !ReadQuantity(data, &pos, &length)) || length > end - pos) return false;
      pos += length;
      if (static_cast<unsigned char>(data[start + 1]) == 0x2F)
        *endTick = tick;
      else
        events->push_back({tick, 0, data.substr(start, pos - start)});
      continue;
    }
    if (byte < 0x80 || byte >= 0xF0 || (byte & 0x0F) >= kCountInStrokeChannel) return false;
    const size_t size = (byte & 0xF0) == 0xC0 || (byte & 0xF0) == 0xD0 ? 1 : 2;
    if (pos + size > end) return false;
    std::string bytes(1, static_cast<char>(byte));
    bytes.append(data, pos, size);
    pos += size;
    events->push_back({tick, 0, std::move(bytes)});
  }
  return true;
}

// Makes room for the count-in in one track's events, and puts into it the track's own percussion
// notes of the cycle it sounds: the notes that start in the cycle, and the ends of notes within it.
void PlaceCountIn(std::vector<PlayedEvent>& events, const SequencerBeats& beats) {
  const long long at = beats.countInAt, ticks = beats.countInTicks, from = beats.countInKudum;
  std::vector<PlayedEvent> strokes;
  for (PlayedEvent& event : events) {
    const auto status = static_cast<unsigned char>(event.bytes[0]);
    const bool note = (status & 0xE0) == 0x80;
    const bool on = (status & 0xF0) == 0x90 && event.bytes[2] != 0;
    if (from >= 0 && note && (status & 0x0F) == kPercussionChannel) {
      const long long into = event.tick - from;
      if (on ? into >= 0 && into < ticks : into > 0 && into <= ticks) {
        PlayedEvent stroke = {at + into, 1, event.bytes};
        stroke.bytes[0] = static_cast<char>((status & 0xF0) | kCountInStrokeChannel);
        strokes.push_back(std::move(stroke));
      }
    }
    if (event.tick > at || (event.tick == at && on)) {
      event.tick += ticks;
      event.order = 2;
    }
  }
  events.insert(events.end(), strokes.begin(), strokes.end());
  std::stable_sort(events.begin(), events.end(), [](const PlayedEvent& a, const PlayedEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
}

// The click's track: the piece's beats where they are played, the count-in's clicks in its room.
// Each click ends at the next one at the latest; at one tick, an end before a start.
std::vector<PlayedEvent> ClickEvents(const SequencerBeats& beats) {
  struct Click {
    long long tick;
    int channel;
    bool accent;
  };
  std::vector<Click> clicks;
  const long long at = beats.countInAt, ticks = beats.countInTicks;
  for (const SequencerBeat& beat : beats.click)
    clicks.push_back({beat.tick >= at ? beat.tick + ticks : beat.tick, kClickChannel, beat.accent});
  if (ticks > 0 && beats.countInKudum < 0)
    for (const SequencerBeat& beat : beats.countInBeats)
      clicks.push_back({at + beat.tick, kCountInClickChannel, beat.accent});
  std::stable_sort(clicks.begin(), clicks.end(), [](const Click& a, const Click& b) { return a.tick < b.tick; });
  std::vector<PlayedEvent> events;
  for (size_t i = 0; i < clicks.size(); ++i) {
    const Click& click = clicks[i];
    const long long next = i + 1 < clicks.size() ? clicks[i + 1].tick : click.tick + kClickTicks;
    const char on[] = {static_cast<char>(0x90 | click.channel), kClickKey,
                       static_cast<char>(click.accent ? kClickAccent : kClickBeat)};
    const char off[] = {static_cast<char>(0x80 | click.channel), kClickKey, 0};
    events.push_back({click.tick, 1, std::string(on, 3)});
    events.push_back({std::min(click.tick + kClickTicks, next), 0, std::string(off, 3)});
  }
  std::stable_sort(events.begin(), events.end(), [](const PlayedEvent& a, const PlayedEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  return events;
}

void PutTrack(std::string& out, const std::vector<PlayedEvent>& events, long long endTick) {
  std::string track;
  long long last = 0;
  for (const PlayedEvent& event : events) {
    PutQuantity(track, static_cast<unsigned long long>(event.tick - last));
    track += event.bytes;
    last = event.tick;
  }
  PutQuantity(track, static_cast<unsigned long long>(std::max(endTick, last) - last));
  track.append("\xFF\x2F\x00", 3);
  out += "MTrk";
  PutWord(out, track.size());
  out += track;
}

}  // namespace

bool BuildPlayedFile(const std::string& data, const SequencerBeats& beats, std::string* played) {
  if (data.size() < 14 || data.compare(0, 8, std::string("MThd\0\0\0\6", 8)) != 0) return false;
  std::string out = data.substr(0, 14);
  size_t tracks = 0;
  for (size_t chunk = 14; chunk + 8 <= data.size();) {
    const size_t end = chunk + 8 + Word(data, chunk + 4);
    if (end > data.size()) return false;
    if (data.compare(chunk, 4, "MTrk") == 0) {
      std::vector<PlayedEvent> events;
      long long endTick = 0;
      if (!ReadTrack(data, chunk + 8, end, &events, &endTick)) return false;
      if (beats.countInTicks > 0) {
        PlaceCountIn(events, beats);
        if (endTick > beats.countInAt) endTick += beats.countInTicks;
      }
      PutTrack(out, events, endTick);
      ++tracks;
    }
    chunk = end;
  }
  if (const std::vector<PlayedEvent> clicks = ClickEvents(beats); !clicks.empty()) {
    PutTrack(out, clicks, 0);
    ++tracks;
  }
  // A single track with the click's beside it is a file of format 1.
  if (tracks > 1) out[9] = std::max(out[9], '\1');
  out[10] = static_cast<char>(tracks >> 8 & 0xFF);
  out[11] = static_cast<char>(tracks & 0xFF);
  *played = std::move(out);
  return true;
}
