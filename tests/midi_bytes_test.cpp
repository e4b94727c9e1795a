// The MIDI file writer of the core on its own: track buffers and settings in, the file's bytes out;
// the tempo it refuses, the tracks left empty, and the volumes above 100 it plays as 100.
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
  // Program and volume (60 % of 127 is 76), the events, End of Track.
  EXPECT_EQ(tracks[1].substr(0, 7), Bytes({0x00, 0xC0, 33, 0x00, 0xB0, 0x07, 76}));
  EXPECT_EQ(tracks[2].substr(0, 7), Bytes({0x00, 0xC1, 77, 0x00, 0xB1, 0x07, 76}));
  EXPECT_EQ(tracks[1].size(), 7u + 13u + 4u);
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
      {"NoFirstInstrument", -1, 77, true, {11, 24, 19, 20}},
      {"NoSecondInstrument", 33, -1, true, {24, 11, 19, 20}},
      {"NoKudum", 33, 77, false, {24, 24, 11, 11}},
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
    // An empty track keeps program 0 and volume 80.
    if (c.program1 < 0) {
      EXPECT_EQ(tracks[1].substr(0, 7), Bytes({0x00, 0xC0, 0, 0x00, 0xB0, 0x07, 80}));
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
