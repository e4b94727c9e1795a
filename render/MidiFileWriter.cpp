// The MIDI file writer: the four event buffers become a Standard MIDI File, format 1, five tracks,
// 240 ticks per quarter note: the tempo track, the two instruments on channels 0 and 1, and the two
// kudüm tracks on the percussion channel. Here the programs and volumes become each track's opening
// events. All numbers in the file are big-endian.
#include "MidiFileWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace {

// The metronomes whose quarter note fits the three bytes of Set Tempo as 60000000 / metronome.
constexpr unsigned kMinTempo = 4;
constexpr unsigned kMaxTempo = 60000000;

// The opening events and End of Track around a track's data.
constexpr int kTrackOverhead = 11;
constexpr int kOpeningSize = 15;
constexpr unsigned char kEndOfTrack[4] = {0x00, 0xFF, 0x2F, 0x00};

// Byte offsets of the variable parts.
constexpr int kTempoAt = 26;
constexpr int kMeterAt = 33;
constexpr int kLengthAt = 4;
constexpr int kProgramAt = 10;
constexpr int kVolumeAt = 14;

int DenominatorCode(int meterDen) {
  switch (meterDen) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 4;
  }
}

// A track's opening as a track that stays empty has it: no data, program 0, volume 80.
std::array<unsigned char, kOpeningSize> EmptyOpening(int channel) {
  const auto c = static_cast<unsigned char>(channel);
  return {'M',
          'T',
          'r',
          'k',
          0x00,
          0x00,
          0x00,
          0x0B,
          0x00,
          static_cast<unsigned char>(0xC0 | c),
          0x00,
          0x00,
          static_cast<unsigned char>(0xB0 | c),
          0x07,
          0x50};
}

// Fills in a track opening for a track that plays.
void SetPlaying(std::array<unsigned char, kOpeningSize>& opening, int dataLength, int program, unsigned volume) {
  // All four bytes of the length: a track of a long piece passes 65535 bytes.
  const auto length = static_cast<std::uint32_t>(dataLength + kTrackOverhead);
  for (int i = 0; i < 4; ++i) opening[kLengthAt + i] = static_cast<unsigned char>(length >> (24 - 8 * i) & 0xFF);
  opening[kProgramAt] = static_cast<unsigned char>(program);
  opening[kVolumeAt] = static_cast<unsigned char>(volume * 127 / 100);
}

// The header chunk and the tempo track: the metronome's quarter note and the time signature.
constexpr int kHeaderSize = 41;
std::array<unsigned char, kHeaderSize> Header(const MidiSettings& settings) {
  std::array<unsigned char, kHeaderSize> header = {
      'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x05, 0x00, 0xF0,  // format 1, 5 tracks, 240
      'M',  'T',  'r',  'k',  0x00, 0x00, 0x00, 0x13,                                      // 19 bytes
      0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00,                                            // Set Tempo
      0x00, 0xFF, 0x58, 0x04, 0x00, 0x00, 0x18, 0x08,                                      // Time Signature
      0x00, 0xFF, 0x2F, 0x00,                                                              // End of Track
  };
  const unsigned quarterMicros = 60000000u / settings.tempo1;
  header[kTempoAt] = static_cast<unsigned char>(quarterMicros >> 16 & 0xFF);
  header[kTempoAt + 1] = static_cast<unsigned char>(quarterMicros >> 8 & 0xFF);
  header[kTempoAt + 2] = static_cast<unsigned char>(quarterMicros & 0xFF);
  header[kMeterAt] = static_cast<unsigned char>(settings.meterNum & 0xFF);
  header[kMeterAt + 1] = static_cast<unsigned char>(DenominatorCode(settings.meterDen));
  return header;
}

void PutTrack(std::vector<unsigned char>& out, const std::array<unsigned char, kOpeningSize>& opening,
              const unsigned char* data, int dataLength, bool plays) {
  out.insert(out.end(), opening.begin(), opening.end());
  if (plays && dataLength > 0) out.insert(out.end(), data, data + dataLength);
  out.insert(out.end(), std::begin(kEndOfTrack), std::end(kEndOfTrack));
}

}  // namespace

MidiFault WriteMidiFile(const TrackBuffers& tracks, const MidiSettings& settings, std::vector<unsigned char>& out) {
  out.clear();
  // Outside this range the quotient does not fit the tempo bytes, or there is none at all.
  if (settings.tempo1 < kMinTempo || settings.tempo1 > kMaxTempo) return MidiFault::TempoOutOfRange;

  std::array<unsigned char, kOpeningSize> instrument1 = EmptyOpening(0), instrument2 = EmptyOpening(1),
                                          kudum2 = EmptyOpening(9), kudum3 = EmptyOpening(9);

  const bool instrument1On = settings.program1 >= 0;
  const bool instrument2On = settings.program2 >= 0;
  const auto played = [](unsigned volume) { return std::min(volume, 100u); };
  if (instrument1On) SetPlaying(instrument1, tracks.melodyLen, settings.program1, played(settings.volume1));
  if (instrument2On) SetPlaying(instrument2, tracks.melodyLen, settings.program2, played(settings.volume2));
  // Buffer 2 can end a byte before buffer 3, so each kudüm track has its own length.
  if (settings.kudumOn) {
    SetPlaying(kudum2, tracks.kudumLen2, 0, played(settings.kudumVolume));
    SetPlaying(kudum3, tracks.kudumLen, 0, played(settings.kudumVolume));
  }

  const std::array<unsigned char, kHeaderSize> header = Header(settings);
  // Room for the whole file at once, rather than a larger block again at each track.
  constexpr size_t kTrackFrame = kOpeningSize + std::size(kEndOfTrack);
  out.reserve(kHeaderSize + 4 * kTrackFrame + 2 * static_cast<size_t>(std::max(tracks.melodyLen, 0)) +
              static_cast<size_t>(std::max(tracks.kudumLen2, 0)) + static_cast<size_t>(std::max(tracks.kudumLen, 0)));
  out.insert(out.end(), header.begin(), header.end());
  PutTrack(out, instrument1, tracks.bytes[0], tracks.melodyLen, instrument1On);
  PutTrack(out, instrument2, tracks.bytes[1], tracks.melodyLen, instrument2On);
  PutTrack(out, kudum2, tracks.bytes[2], tracks.kudumLen2, settings.kudumOn);
  PutTrack(out, kudum3, tracks.bytes[3], tracks.kudumLen, settings.kudumOn);
  return MidiFault::None;
}
