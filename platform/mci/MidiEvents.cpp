// Reading the MIDI files the sequencer plays; see MidiEvents.h.
#include "MidiEvents.h"

#include <algorithm>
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
  unsigned char start[kTimingBytes];
  FILE* file = std::fopen(path, "rb");
  if (!file) return MCIERR_FILE_NOT_FOUND;
  const size_t size = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  if (size < 14 || std::memcmp(start, "MThd\0\0\0\6", 8) != 0) return MCIERR_INVALID_FILE;
  const int value = start[12] << 8 | start[13];
  timing->division = value & 0x8000 ? 0 : value;
  constexpr unsigned char kSetTempo[] = {0x00, 0xFF, 0x51, 0x03};  // at delta time 0
  const bool opensWithTempo = size >= kTimingBytes && std::memcmp(start + 14, "MTrk", 4) == 0 &&
                              std::memcmp(start + 22, kSetTempo, sizeof kSetTempo) == 0;
  timing->quarterMicros = opensWithTempo ? start[26] << 16 | start[27] << 8 | start[28] : 0;
  return 0;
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
  keys->assign({0, kDrumBank * 128});
  bool known = true;
  const bool walked = WalkMidiEvents(data, [&](int, long long, int status, int first, int) {
    const int kind = status & 0xF0, channel = status & 0x0F;
    if (status >= 0xF0 || (kind == 0xB0 && (first == 0 || first == 32)))
      known = false;
    else if (kind == 0xC0)
      keys->push_back(channel == kPercussionChannel ? kDrumBank * 128 + first : first);
  });
  std::sort(keys->begin(), keys->end());
  keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
  return walked && known;
}
