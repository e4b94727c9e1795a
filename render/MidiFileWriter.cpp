// The MIDI file writer: the four event buffers become a Standard MIDI File, format 1, five tracks,
// 240 ticks per quarter note: the tempo track, the two instruments on channels 0 and 1, and the two
// kudüm tracks on the percussion channel. Here the programs, volumes and pitch-bend ranges become
// each track's opening events, and the walk's changes of usul the tempo track's Set Tempo events.
// The events themselves stay in the buffers: the file is its own bytes around them, written out
// piece by piece. All numbers in the file are big-endian.
#include "MidiFileWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "TrackEncoder.h"

namespace {

// The metronomes whose quarter note fits the three bytes of Set Tempo as 60000000 / metronome.
constexpr unsigned kMinTempo = 4;
constexpr unsigned kMaxTempo = 60000000;

// The opening events and End of Track around a track's data; a melody track that plays opens
// with its pitch-bend range besides (kBendRange).
constexpr int kTrackOverhead = 11;
constexpr int kOpeningSize = 15;
constexpr unsigned char kEndOfTrack[4] = {0x00, 0xFF, 0x2F, 0x00};

// Registered parameter 0, the pitch-bend range, set to two semitones (data entry 2, fine 0), then
// the null parameter, so that no later data entry changes it: the bends of the commas are written
// for that range, which a player need not assume. The channel goes into the low nibble of each B0.
constexpr unsigned char kBendRange[] = {0x00, 0xB0, 0x65, 0x00, 0x00, 0xB0, 0x64, 0x00, 0x00, 0xB0, 0x06, 0x02,
                                        0x00, 0xB0, 0x26, 0x00, 0x00, 0xB0, 0x65, 0x7F, 0x00, 0xB0, 0x64, 0x7F};
constexpr int kBendRangeSize = static_cast<int>(std::size(kBendRange));

// Byte offsets of the variable parts of a track opening.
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

// A chunk's length, all four bytes: a track of a long piece passes 65535 bytes.
void PutLength(unsigned char* at, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(length >> (24 - 8 * i) & 0xFF);
}

// Fills in a track opening for a track that plays.
void SetPlaying(std::array<unsigned char, kOpeningSize>& opening, int dataLength, int program, unsigned volume) {
  PutLength(opening.data() + kLengthAt, static_cast<std::uint32_t>(dataLength + kTrackOverhead));
  opening[kProgramAt] = static_cast<unsigned char>(program);
  opening[kVolumeAt] = static_cast<unsigned char>(volume * 127 / 100);
}

void PutTempo(std::vector<unsigned char>& out, unsigned tempo) {
  const unsigned quarterMicros = 60000000u / tempo;
  out.insert(out.end(),
             {0xFF, 0x51, 0x03, static_cast<unsigned char>(quarterMicros >> 16 & 0xFF),
              static_cast<unsigned char>(quarterMicros >> 8 & 0xFF), static_cast<unsigned char>(quarterMicros & 0xFF)});
}

void PutQuantity(std::vector<unsigned char>& out, int value) {
  unsigned char bytes[5];
  out.insert(out.end(), bytes, bytes + PutDelta(bytes, 0, value));
}

// The header chunk and the tempo track: the first usul's metronome and the time signature at the
// start, and each change of usul's metronome where the walk made it, its delta from the one before.
void PutHeaderAndTempoTrack(std::vector<unsigned char>& out, const TrackBuffers& tracks, const MidiSettings& settings) {
  constexpr unsigned char kHeader[] = {'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06,  // 6 bytes:
                                       0x00, 0x01, 0x00, 0x05, 0x00, 0xF0,              // format 1, 5 tracks, 240
                                       'M',  'T',  'r',  'k',  0x00, 0x00, 0x00, 0x00};
  out.insert(out.end(), std::begin(kHeader), std::end(kHeader));
  const size_t trackStart = out.size();
  out.push_back(0x00);
  PutTempo(out, settings.tempo1);
  out.insert(out.end(), {0x00, 0xFF, 0x58, 0x04, static_cast<unsigned char>(settings.meterNum & 0xFF),
                         static_cast<unsigned char>(DenominatorCode(settings.meterDen)), 0x18, 0x08});
  int lastTick = 0;
  for (const UsulChange& change : tracks.usulChanges) {
    PutQuantity(out, change.tick - lastTick);
    PutTempo(out, change.usul == 2 ? settings.tempo2 : settings.tempo1);
    lastTick = change.tick;
  }
  out.insert(out.end(), std::begin(kEndOfTrack), std::end(kEndOfTrack));
  PutLength(out.data() + trackStart - 4, static_cast<std::uint32_t>(out.size() - trackStart));
}

// Ends the stretch of the writer's own bytes that began at `from`, where a track's events come.
void EndOwnPiece(MidiFilePieces& out, size_t& from) {
  if (out.own.size() > from) out.pieces[out.count++] = {nullptr, from, out.own.size() - from};
  from = out.own.size();
}

// `channel`: a melody track's, whose opening sets its pitch-bend range when it plays; -1 for a kudüm
// track. The events stay in their buffer: the file refers to them.
void PutTrack(MidiFilePieces& out, size_t& ownFrom, const std::array<unsigned char, kOpeningSize>& opening,
              const unsigned char* data, int dataLength, bool plays, int channel) {
  std::vector<unsigned char>& own = out.own;
  own.insert(own.end(), opening.begin(), opening.end());
  if (plays && channel >= 0) {
    const size_t at = own.size();
    own.insert(own.end(), std::begin(kBendRange), std::end(kBendRange));
    for (size_t status = at + 1; status < own.size(); status += 4) own[status] |= static_cast<unsigned char>(channel);
  }
  if (plays && dataLength > 0) {
    EndOwnPiece(out, ownFrom);
    out.pieces[out.count++] = {data, 0, static_cast<size_t>(dataLength)};
  }
  own.insert(own.end(), std::begin(kEndOfTrack), std::end(kEndOfTrack));
}

}  // namespace

MidiFault WriteMidiFile(const TrackBuffers& tracks, const MidiSettings& settings, MidiFilePieces& out) {
  out.own.clear();
  out.count = 0;
  // Outside this range the quotient does not fit the tempo bytes, or there is none at all. The second
  // metronome counts where the walk played the second usul.
  const auto outOfRange = [](unsigned tempo) { return tempo < kMinTempo || tempo > kMaxTempo; };
  if (outOfRange(settings.tempo1)) return MidiFault::TempoOutOfRange;
  const std::vector<UsulChange>& changes = tracks.usulChanges;
  if (std::any_of(changes.begin(), changes.end(), [](const UsulChange& c) { return c.usul == 2; }) &&
      outOfRange(settings.tempo2))
    return MidiFault::TempoOutOfRange;

  std::array<unsigned char, kOpeningSize> instrument1 = EmptyOpening(0), instrument2 = EmptyOpening(1),
                                          kudum2 = EmptyOpening(9), kudum3 = EmptyOpening(9);

  const bool instrument1On = settings.program1 >= 0;
  const bool instrument2On = settings.program2 >= 0;
  const auto played = [](unsigned volume) { return std::min(volume, 100u); };
  if (instrument1On)
    SetPlaying(instrument1, tracks.melodyLen + kBendRangeSize, settings.program1, played(settings.volume1));
  if (instrument2On)
    SetPlaying(instrument2, tracks.melodyLen + kBendRangeSize, settings.program2, played(settings.volume2));
  // Buffer 2 can end a byte before buffer 3, so each kudüm track has its own length.
  if (settings.kudumOn) {
    SetPlaying(kudum2, tracks.kudumLen2, 0, played(settings.kudumVolume));
    SetPlaying(kudum3, tracks.kudumLen, 0, played(settings.kudumVolume));
  }

  // Room for all of the writer's own bytes at once, rather than a larger block again at each track.
  constexpr size_t kHeaderSize = 41, kTempoChange = 5 + 6, kTrackFrame = kOpeningSize + std::size(kEndOfTrack);
  out.own.reserve(kHeaderSize + kTempoChange * changes.size() + 4 * kTrackFrame + 2 * kBendRangeSize);
  PutHeaderAndTempoTrack(out.own, tracks, settings);
  size_t ownFrom = 0;
  PutTrack(out, ownFrom, instrument1, tracks.bytes[0], tracks.melodyLen, instrument1On, 0);
  PutTrack(out, ownFrom, instrument2, tracks.bytes[1], tracks.melodyLen, instrument2On, 1);
  PutTrack(out, ownFrom, kudum2, tracks.bytes[2], tracks.kudumLen2, settings.kudumOn, -1);
  PutTrack(out, ownFrom, kudum3, tracks.bytes[3], tracks.kudumLen, settings.kudumOn, -1);
  EndOwnPiece(out, ownFrom);
  return MidiFault::None;
}

MidiFault WriteMidiFile(const TrackBuffers& tracks, const MidiSettings& settings, std::vector<unsigned char>& out) {
  MidiFilePieces pieces;
  const MidiFault fault = WriteMidiFile(tracks, settings, pieces);
  out = fault == MidiFault::None ? pieces.Joined() : std::vector<unsigned char>();
  return fault;
}

size_t MidiFilePieces::Size() const {
  size_t size = 0;
  for (size_t i = 0; i < count; ++i) size += pieces[i].size;
  return size;
}

std::vector<unsigned char> MidiFilePieces::Joined() const {
  std::vector<unsigned char> bytes;
  bytes.reserve(Size());
  for (size_t i = 0; i < count; ++i) {
    const std::span<const unsigned char> piece = (*this)[i];
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  return bytes;
}
