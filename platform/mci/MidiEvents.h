// Reading the MIDI files the sequencer plays: their bytes, their timing, a walk of their events,
// when their last sound ends, and which presets of a SoundFont they have the synthesizer choose.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Mci.h"

constexpr int kPercussionChannel = 9;  // General MIDI's channel 10

// A Standard MIDI File's bytes, whole; false when it cannot be read.
bool ReadMidiFile(const char* path, std::string* data);

// A Set Tempo of a file: from `tick` on, `quarterMicros` microseconds a quarter note.
struct TempoChange {
  long long tick;
  long long quarterMicros;
};

// What a Standard MIDI File says of its time: ticks per quarter note from the header chunk ("MThd",
// length 6, format, tracks, division), 0 for SMPTE time; the tempo the first track opens with
// (microseconds a quarter, as our files open: at once a Set Tempo), 0 when it opens with something
// else; and its tempo map, every Set Tempo of every track in the order they play (by tick; at one
// tick, in the order of the tracks), as our files change the tempo where the piece changes usul.
// And the tick of its last event, End of Track aside, which a player that has read every track
// counts in its length.
struct MidiTiming {
  int division = 0;
  long long quarterMicros = 0;
  std::vector<TempoChange> tempos;
  long long lastTick = 0;
};
// 0, MCIERR_FILE_NOT_FOUND when the file can't be read, or MCIERR_INVALID_FILE when it is no MIDI file.
// A file whose tracks cannot be walked has the tempo map of what could be walked of it.
MCIERROR ReadTiming(const char* path, MidiTiming* timing);
// The tempo map of a file's bytes (MidiTiming::tempos), and the tick of its last event.
std::vector<TempoChange> ReadTempoMap(const std::string& data, long long* lastTick = nullptr);

// Ticks of a file at `division` ticks a quarter note into milliseconds, at a tempo of `quarterMicros`.
inline int TicksToMs(long long ticks, long long quarterMicros, int division) {
  return static_cast<int>(ticks * quarterMicros / division / 1000);
}
// The same through a tempo map: each stretch at the tempo set at its start, and before the map's
// first change at `quarterMicros`. With one tempo at tick 0 it is the one above, to the millisecond.
int TicksToMs(long long ticks, const std::vector<TempoChange>& tempos, long long quarterMicros, int division);

// The tick of the last sound of a Standard MIDI File: the latest note-off (or note-on of velocity 0)
// of a key that was on, or the latest stroke on the percussion channel, whose sound is its strike
// dying away however long its note is written. A note-off of a key that is not sounding, as a rest
// is written, is not counted. 0 when the file holds no note; -1 when it cannot be walked.
long long LastSoundTick(const std::string& data);

// The presets a Standard MIDI File has the synthesizer play, as SoundFont keys (bank * 128 +
// program), sorted: those of its program changes, and the piano or the drum kit a channel starts
// with when it plays a note before its first program change. False when the file may choose others:
// it cannot be walked, or it selects banks or sends system exclusive messages (a GM or GS reset
// changes the banks). FluidSynth's stand-ins for a missing preset are not among these keys: the part
// of a SoundFont cut to them (CutSoundFont) holds them whole where one is missing.
bool MidiFilePresets(const std::string& data, std::vector<int>* keys);

// The channels the player's additions take in the bytes it plays (a file of ours uses none of
// them): the count-in's strokes, sent on to the percussion channel; the count-in's clicks and the
// click, sent on to kClickChannel, a percussion channel of the click's own so that its volume is
// not the kudüm's. The click is General MIDI's claves, its first beat of a bar louder.
constexpr int kCountInStrokeChannel = 13;
constexpr int kCountInClickChannel = 14;
constexpr int kClickChannel = 15;
constexpr int kClickKey = 75;
constexpr int kClickAccent = 100;
constexpr int kClickBeat = 64;
constexpr int kClickTicks = 24;  // how long a click's note is held

// The bytes the player plays of a Standard MIDI File, `data`, with what SetSequencerBeats asks for
// (Mci.h): every event from `countInAt` on (the notes that start there, everything after it) later
// by the count-in's ticks, and the count-in in the room made, in each track its own percussion notes
// of the cycle from `countInKudum`, on kCountInStrokeChannel; then a track of the clicks. False, and
// `played` left alone, when the file cannot be walked, sends system exclusive messages, or uses the
// additions' channels.
bool BuildPlayedFile(const std::string& data, const SequencerBeats& beats, std::string* played);

// Reads a variable-length quantity at data[*pos]; false when the data ends inside it.
inline bool ReadQuantity(const std::string& data, size_t* pos, unsigned* value) {
  *value = 0;
  for (int i = 0; i < 4 && *pos < data.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(data[(*pos)++]);
    *value = *value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// What WalkMidiEvents does with a meta event unless told.
struct PassMetaEvent {
  void operator()(int, long long, int, const unsigned char*, unsigned) const {}
};

// Walks the events of every track of a Standard MIDI File, `data`, in the file's order: `onEvent(track,
// tick, status, first, second)` for each channel message and system exclusive (status 0xF0 or 0xF7, no
// data bytes given), and `onMeta(track, tick, type, bytes, length)` for each meta event whose data lie
// in its track. False when the file cannot be walked.
template <typename OnEvent, typename OnMeta = PassMetaEvent>
bool WalkMidiEvents(const std::string& data, OnEvent onEvent, OnMeta onMeta = {}) {
  if (data.size() < 14) return false;
  const auto word = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(data[at])) << 24 |
           static_cast<unsigned char>(data[at + 1]) << 16 | static_cast<unsigned char>(data[at + 2]) << 8 |
           static_cast<unsigned char>(data[at + 3]);
  };
  int track = 0;
  for (size_t chunk = 14; chunk + 8 <= data.size();) {
    const size_t end = chunk + 8 + word(chunk + 4);
    if (end > data.size()) return false;
    if (data.compare(chunk, 4, "MTrk") == 0) {
      long long tick = 0;
      unsigned char status = 0;
      for (size_t pos = chunk + 8; pos < end;) {
        unsigned delta = 0;
        if (!ReadQuantity(data, &pos, &delta) || pos >= end) return false;
        tick += delta;
        unsigned char byte = static_cast<unsigned char>(data[pos]);
        if (byte & 0x80) {
          ++pos;
          if (byte < 0xF0) status = byte;  // channel messages set the running status
        } else {
          byte = status;  // running status: the data byte was read as the first
        }
        unsigned length = 0;
        if (byte == 0xFF || byte == 0xF0 || byte == 0xF7) {
          const int type = byte == 0xFF && pos < end ? static_cast<unsigned char>(data[pos++]) : -1;
          if (!ReadQuantity(data, &pos, &length)) return false;
          if (type >= 0 && pos <= end && length <= end - pos)
            onMeta(track, tick, type, reinterpret_cast<const unsigned char*>(data.data()) + pos, length);
          pos += length;
          if (byte != 0xFF) onEvent(track, tick, byte, 0, 0);
          continue;
        }
        if (byte < 0x80) return false;  // data with no status before it
        const int kind = byte & 0xF0;
        const size_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (pos + size > end) return false;
        const int first = static_cast<unsigned char>(data[pos]) & 0x7F;
        const int second = size > 1 ? static_cast<unsigned char>(data[pos + 1]) : 0;
        pos += size;
        onEvent(track, tick, byte, first, second);
      }
      ++track;
    }
    chunk = end;
  }
  return true;
}
