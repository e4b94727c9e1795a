// The MIDI file writer of the core on its own: track buffers and settings in, the file's bytes out;
// the tempo track with its changes of usul, the melody tracks' pitch-bend range, the tempo it
// refuses, the tracks left empty, and the volumes above 100 it plays as 100.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "render/MidiFileWriter.h"
#include "support/Midi.h"

namespace {

// Buffers of a short rendering: 13 bytes of melody, 9 of kudüm in buffer 3 and 8 in buffer 2.
TrackBuffers Rendered() {
  TrackBuffers tracks;
  const std::string melody = Bytes({0x00, 0xE0, 0x00, 0x40, 0x06, 0x90, 0x48, 0x40, 0x81, 0x6A, 0x80, 0x48, 0x40});
  for (int track = 0; track < 2; ++track) melody.copy(reinterpret_cast<char*>(tracks.bytes[track]), melody.size());
  Bytes({0x0A, 0x99, 45, 89, 0x76, 0x89, 45, 70}).copy(reinterpret_cast<char*>(tracks.bytes[2]), 8);
  Bytes({0x00, 0x99, 45, 89, 0x81, 0x00, 0x89, 45, 70}).copy(reinterpret_cast<char*>(tracks.bytes[3]), 9);
  tracks.melodyLen = 13;
  tracks.kudumLen2 = 8;
  tracks.kudumLen = 9;
  return tracks;
}

MidiSettings Playing() {
  MidiSettings settings;
  settings.tempo1 = 90;
  settings.meterNum = 9;
  settings.meterDen = 8;
  settings.program1 = 33;
  settings.program2 = 77;
  settings.kudumOn = true;
  settings.volume1 = settings.volume2 = settings.kudumVolume = 60;
  return settings;
}

// The data of each of the five track chunks, End of Track included.
std::vector<std::string> TrackData(const std::vector<unsigned char>& file) {
  std::vector<std::string> tracks;
  for (const Chunk& chunk : Chunks(std::string(file.begin(), file.end())))
    if (chunk.type == "MTrk") tracks.push_back(chunk.body);
  return tracks;
}

TEST(MidiBytes, HeaderTempoMeterProgramsAndVolumes) {
  MidiSettings settings = Playing();
  std::vector<unsigned char> file;
  ASSERT_EQ(WriteMidiFile(Rendered(), settings, file), MidiFault::None);
  ASSERT_GE(file.size(), 14u);
  EXPECT_EQ(Hex(file.data(), 14), "4D 54 68 64 00 00 00 06 00 01 00 05 00 F0");
  const std::vector<std::string> tracks = TrackData(file);
  ASSERT_EQ(tracks.size(), 5u);
  // 60000000 / 90 = 666666 µs a quarter; 9/8.
  EXPECT_EQ(tracks[0], Bytes({0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2A, 0x00, 0xFF, 0x58, 0x04, 0x09, 0x03, 0x18, 0x08,
                              0x00, 0xFF, 0x2F, 0x00}));
  // Program and volume (60 % of 127 is 76), the pitch-bend range, the events, End of Track.
  EXPECT_EQ(tracks[1].substr(0, 7), Bytes({0x00, 0xC0, 33, 0x00, 0xB0, 0x07, 76}));
  EXPECT_EQ(tracks[2].substr(0, 7), Bytes({0x00, 0xC1, 77, 0x00, 0xB1, 0x07, 76}));
  EXPECT_EQ(tracks[1].size(), 7u + 24u + 13u + 4u);
  EXPECT_EQ(tracks[1].substr(31, 13), std::string(reinterpret_cast<const char*>(Rendered().bytes[0]), 13));
  EXPECT_EQ(tracks[3].size(), 7u + 8u + 4u);  // each kudüm track has its own length
  EXPECT_EQ(tracks[4].size(), 7u + 9u + 4u);
}

TEST(MidiBytes, TracksThatDoNotPlayStayEmpty) {
  struct Case {
    const char* name;
    int program1, program2;
    bool kudumOn;
    std::vector<size_t> sizes;  // of the four tracks after the tempo track
  };
  const Case cases[] = {
      {"NoFirstInstrument", -1, 77, true, {11, 48, 19, 20}},
      {"NoSecondInstrument", 33, -1, true, {48, 11, 19, 20}},
      {"NoKudum", 33, 77, false, {48, 48, 11, 11}},
      {"Nothing", -1, -1, false, {11, 11, 11, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MidiSettings settings = Playing();
    settings.program1 = c.program1;
    settings.program2 = c.program2;
    settings.kudumOn = c.kudumOn;
    std::vector<unsigned char> file;
    ASSERT_EQ(WriteMidiFile(Rendered(), settings, file), MidiFault::None);
    const std::vector<std::string> tracks = TrackData(file);
    ASSERT_EQ(tracks.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(tracks[i + 1].size(), c.sizes[i]) << "track " << i + 1;
    // An empty track keeps program 0 and volume 80, and sets no pitch-bend range.
    if (c.program1 < 0) {
      EXPECT_EQ(tracks[1], Bytes({0x00, 0xC0, 0, 0x00, 0xB0, 0x07, 80, 0x00, 0xFF, 0x2F, 0x00}));
    }
    if (c.program2 < 0) {
      EXPECT_EQ(tracks[2], Bytes({0x00, 0xC1, 0, 0x00, 0xB1, 0x07, 80, 0x00, 0xFF, 0x2F, 0x00}));
    }
  }
}

TEST(MidiBytes, MetronomesOutsideTheTempoBytesWriteNothing) {
  for (unsigned tempo : {0u, 3u, 60000001u, 4000000000u}) {
    MidiSettings settings = Playing();
    settings.tempo1 = tempo;
    std::vector<unsigned char> file = {1, 2, 3};
    EXPECT_EQ(WriteMidiFile(Rendered(), settings, file), MidiFault::TempoOutOfRange) << tempo;
    EXPECT_TRUE(file.empty()) << tempo;
  }
  for (unsigned tempo : {4u, 60000000u}) {
    MidiSettings settings = Playing();
    settings.tempo1 = tempo;
    std::vector<unsigned char> file;
    EXPECT_EQ(WriteMidiFile(Rendered(), settings, file), MidiFault::None) << tempo;
  }
}

// A melody track that plays sets its channel's pitch-bend range to two semitones right after its
// volume, and closes the parameter again; the kudüm tracks set none.
TEST(MidiBytes, MelodyTracksSetTheirPitchBendRange) {
  std::vector<unsigned char> file;
  ASSERT_EQ(WriteMidiFile(Rendered(), Playing(), file), MidiFault::None);
  const std::vector<std::string> tracks = TrackData(file);
  ASSERT_EQ(tracks.size(), 5u);
  for (int channel : {0, 1}) {
    SCOPED_TRACE(channel);
    const int c = 0xB0 | channel;
    EXPECT_EQ(tracks[static_cast<size_t>(channel) + 1].substr(7, 24),
              Bytes({0x00, c, 0x65, 0x00, 0x00, c, 0x64, 0x00, 0x00, c, 0x06, 0x02,
                     0x00, c, 0x26, 0x00, 0x00, c, 0x65, 0x7F, 0x00, c, 0x64, 0x7F}));
  }
  const TrackBuffers rendered = Rendered();
  EXPECT_EQ(tracks[3].substr(7, 8), std::string(reinterpret_cast<const char*>(rendered.bytes[2]), 8));
  EXPECT_EQ(tracks[4].substr(7, 9), std::string(reinterpret_cast<const char*>(rendered.bytes[3]), 9));
  // The length in the chunk's header counts the range: the event data + 35.
  const std::string whole(file.begin(), file.end());
  const size_t second = 14 + 8 + tracks[0].size();
  EXPECT_EQ(Hex(file.data() + second + 4, 4), "00 00 00 30");  // 13 + 35
  EXPECT_EQ(whole.size(), 117u + 2 * (13 + 24) + 8 + 9);
}

// The file is the writer's own bytes around the track buffers' events, which it refers to where the
// walk wrote them instead of copying them: each track that plays is one piece, its buffer's start and
// length, and the pieces in order are the file's bytes.
TEST(MidiBytes, TheEventsArePiecesOfTheirBuffersNotCopies) {
  struct Case {
    const char* name;
    int program2;
    bool kudumOn;
  };
  const Case cases[] = {{"all play", 77, true}, {"no second instrument", -1, true}, {"no kudüm", 77, false}};
  const TrackBuffers tracks = Rendered();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MidiSettings settings = Playing();
    settings.program2 = c.program2;
    settings.kudumOn = c.kudumOn;
    std::vector<unsigned char> joined;
    ASSERT_EQ(WriteMidiFile(tracks, settings, joined), MidiFault::None);
    MidiFilePieces pieces;
    ASSERT_EQ(WriteMidiFile(tracks, settings, pieces), MidiFault::None);
    EXPECT_EQ(pieces.Joined(), joined);
    EXPECT_EQ(pieces.Size(), joined.size());
    // The buffers' pieces, in the order of the tracks.
    std::vector<std::pair<const unsigned char*, size_t>> events, expected = {{tracks.bytes[0], 13}};
    if (c.program2 >= 0) expected.emplace_back(tracks.bytes[1], 13);
    if (c.kudumOn) expected.insert(expected.end(), {{tracks.bytes[2], 8}, {tracks.bytes[3], 9}});
    size_t own = 0;
    for (size_t i = 0; i < pieces.count; ++i) {
      if (pieces.pieces[i].track)
        events.emplace_back(pieces[i].data(), pieces[i].size());
      else
        own += pieces[i].size();
    }
    EXPECT_EQ(events, expected);
    EXPECT_EQ(own, pieces.own.size()) << "every byte of the writer's own is in a piece once";
  }
}

// The tempo track: the first metronome and the time signature at the start, then a Set Tempo at each
// change of usul the walk made, its delta the ticks since the one before, and End of Track after
// the last.
TEST(MidiBytes, TempoTrackHasATempoAtEachChangeOfUsul) {
  struct Case {
    const char* name;
    unsigned tempo2;
    std::vector<UsulChange> changes;
    std::vector<int> after;  // the tempo track's bytes after the time signature
  };
  const std::vector<int> kEnd = {0x00, 0xFF, 0x2F, 0x00};
  const auto tempo = [](std::vector<int> delta, int b2, int b1, int b0) {
    delta.insert(delta.end(), {0xFF, 0x51, 0x03, b2, b1, b0});
    return delta;
  };
  const auto join = [&](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // 60000000 / 100 = 600000 (09 27 C0); / 90 = 666666 (0A 2C 2A); / 56 = 1071428 (10 59 44).
  const Case cases[] = {
      {"NoChange", 100, {}, kEnd},
      {"IntoTheSecond", 100, {{960, 2}}, join({tempo({0x87, 0x40}, 0x09, 0x27, 0xC0), kEnd})},
      {"BackAndForth",
       56,
       {{960, 2}, {1680, 1}, {1680 + 16384, 2}},
       join({tempo({0x87, 0x40}, 0x10, 0x59, 0x44), tempo({0x85, 0x50}, 0x0A, 0x2C, 0x2A),
             tempo({0x81, 0x80, 0x00}, 0x10, 0x59, 0x44), kEnd})},
      {"SecondAtTheStart", 100, {{0, 2}}, join({tempo({0x00}, 0x09, 0x27, 0xC0), kEnd})},
      {"SameMetronomes",
       90,
       {{960, 2}, {1920, 1}},
       join({tempo({0x87, 0x40}, 0x0A, 0x2C, 0x2A), tempo({0x87, 0x40}, 0x0A, 0x2C, 0x2A), kEnd})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackBuffers tracks = Rendered();
    tracks.usulChanges = c.changes;
    MidiSettings settings = Playing();
    settings.tempo2 = c.tempo2;
    std::vector<unsigned char> file;
    ASSERT_EQ(WriteMidiFile(tracks, settings, file), MidiFault::None);
    const std::vector<std::string> chunks = TrackData(file);
    ASSERT_EQ(chunks.size(), 5u);
    std::string expected =
        Bytes({0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2A, 0x00, 0xFF, 0x58, 0x04, 0x09, 0x03, 0x18, 0x08});
    for (int byte : c.after) expected += static_cast<char>(byte);
    EXPECT_EQ(chunks[0], expected);
    // The melody and kudüm tracks are as without changes.
    std::vector<unsigned char> plain;
    ASSERT_EQ(WriteMidiFile(Rendered(), settings, plain), MidiFault::None);
    EXPECT_EQ(std::string(file.end() - static_cast<long>(plain.size() - 41), file.end()),
              std::string(plain.begin() + 41, plain.end()));
  }
}

// The second metronome must fit the tempo bytes only where the walk played the second usul.
TEST(MidiBytes, SecondMetronomeCountsWhereTheSecondUsulPlays) {
  for (unsigned tempo2 : {0u, 3u, 60000001u}) {
    SCOPED_TRACE(tempo2);
    MidiSettings settings = Playing();
    settings.tempo2 = tempo2;
    TrackBuffers tracks = Rendered();
    std::vector<unsigned char> file;
    EXPECT_EQ(WriteMidiFile(tracks, settings, file), MidiFault::None);
    tracks.usulChanges = {{960, 2}, {1200, 1}};
    EXPECT_EQ(WriteMidiFile(tracks, settings, file), MidiFault::TempoOutOfRange);
    EXPECT_TRUE(file.empty());
  }
  for (unsigned tempo2 : {4u, 60000000u}) {
    MidiSettings settings = Playing();
    settings.tempo2 = tempo2;
    TrackBuffers tracks = Rendered();
    tracks.usulChanges = {{960, 2}};
    std::vector<unsigned char> file;
    EXPECT_EQ(WriteMidiFile(tracks, settings, file), MidiFault::None) << tempo2;
  }
}

// A volume above 100 plays as 100 in a track that plays; a track that stays empty keeps its 80.
// (The dialog lowers its fields to match: tests/midi_file_writer_test.cpp.)
TEST(MidiBytes, VolumesAbove100PlayAs100) {
  MidiSettings settings = Playing();
  settings.program2 = -1;
  settings.volume1 = 150;
  settings.volume2 = 200;
  settings.kudumVolume = 101;
  std::vector<unsigned char> file;
  ASSERT_EQ(WriteMidiFile(Rendered(), std::as_const(settings), file), MidiFault::None);
  const std::vector<std::string> tracks = TrackData(file);
  ASSERT_EQ(tracks.size(), 5u);
  EXPECT_EQ(static_cast<unsigned char>(tracks[1][6]), 127);
  EXPECT_EQ(static_cast<unsigned char>(tracks[2][6]), 80);
  EXPECT_EQ(static_cast<unsigned char>(tracks[3][6]), 127);
  EXPECT_EQ(static_cast<unsigned char>(tracks[4][6]), 127);
  // Exactly 100 is the whole 127, and 99 a step below.
  settings.volume1 = 100;
  settings.kudumVolume = 99;
  ASSERT_EQ(WriteMidiFile(Rendered(), settings, file), MidiFault::None);
  const std::vector<std::string> again = TrackData(file);
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(static_cast<unsigned char>(again[1][6]), 127);
  EXPECT_EQ(static_cast<unsigned char>(again[3][6]), 125);
}

}  // namespace
