// The fuzz targets' inputs replayed through the same checks (tests/support/FuzzInput.h): every note
// file of tests/data/, examples/ and fuzz/seeds/ read and played, and every input a fuzzer found fault with,
// kept in tests/data/fuzz/<target>/, each a test of its own. Also the check of the files played.
#include <dirent.h>

#include <algorithm>

#include "support/FuzzInput.h"
#include "support/ImportCheck.h"
#include "support/Midi.h"
#include "support/NuvTest.h"

namespace {

// --- The check of the MIDI files ---

std::string Track(const std::string& events) {
  const size_t length = events.size();
  return "MTrk" + Bytes({0, 0, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)}) + events;
}

const std::string kEnd = Bytes({0x00, 0xFF, 0x2F, 0x00});
const std::string kHeader = "MThd" + Bytes({0, 0, 0, 6, 0, 1, 0, 5, 0, 0xF0});
const std::string kTempo =
    Bytes({0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2A, 0x00, 0xFF, 0x58, 0x04, 0x09, 0x03, 0x18, 0x08});

std::string Opening(int channel) { return Bytes({0x00, 0xC0 | channel, 0, 0x00, 0xB0 | channel, 0x07, 0x4C}); }

// A file as the Play command writes it, with the events of each track in between.
std::string File(const std::string& melody0, const std::string& melody1, const std::string& kudum2,
                 const std::string& kudum3) {
  return kHeader + Track(kTempo + kEnd) + Track(Opening(0) + melody0 + kEnd) + Track(Opening(1) + melody1 + kEnd) +
         Track(Opening(9) + kudum2 + kEnd) + Track(Opening(9) + kudum3 + kEnd);
}

const std::string kNote0 = Bytes({0x00, 0xE0, 0x00, 0x40, 0x06, 0x90, 60, 64, 0x81, 0x6A, 0x80, 60, 64});
const std::string kNote1 = Bytes({0x00, 0xE1, 0x00, 0x40, 0x06, 0x91, 72, 64, 0x81, 0x6A, 0x81, 72, 64});
const std::string kStroke = Bytes({0x06, 0x99, 45, 89, 0x81, 0x6A, 0x89, 45, 0x46});
const std::string kLateStroke = Bytes({0x10, 0x99, 45, 89, 0x81, 0x60, 0x89, 45, 0x46});

TEST(CheckMidiFile, TellsWhatIsWrongWithAFile) {
  const std::string good = File(kNote0, kNote1, kLateStroke, kStroke);
  std::string wrongLength = good;
  wrongLength[14 + 7] = 0x14;  // the tempo track's length one too many
  std::string fourTracks = good;
  fourTracks[11] = 4;
  const struct {
    const char* name;
    std::string file;
    std::string finding;
  } cases[] = {
      {"AsWritten", good, ""},
      {"NothingButEmptyTracks", File("", "", "", ""), ""},
      {"OneInstrumentLeftOut", File("", kNote1, "", ""), ""},
      {"NoFile", "", "no MIDI header"},
      {"FourTracks", fourTracks, "header: not format 1, five tracks, 240 ticks per quarter note"},
      {"ChunkLengthTooLong", wrongLength, "track 1: events after End of Track at byte 19"},
      {"CutOff", good.substr(0, good.size() - 1), "track 5: chunk length runs past the end of the file"},
      {"BytesAfterTheLastTrack", good + "x", "bytes after the fifth track"},
      {"FiveByteDelta", File(Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}), kNote1, "", ""),
       "track 2: delta cut off or longer than four bytes at byte 7"},
      {"LargestDeltaFits",
       File(Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}), Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x81, 60, 0}), "", ""), ""},
      {"DataByteAbove127", File(Bytes({0x00, 0x90, 60, 200}), Bytes({0x00, 0x91, 60, 100}), "", ""),
       "track 2: data byte above 127 at byte 7"},
      {"RunningStatus", File(kNote0 + Bytes({0x00, 60, 64}), kNote1 + Bytes({0x00, 0x91, 60, 64}), "", ""),
       "track 2: status byte 60 (running status, system exclusive or none) at byte 20"},
      {"OtherChannel", File(kNote1, kNote1, "", ""), "track 2: channel event on another channel at byte 7"},
      {"NoEndOfTrack",
       kHeader + Track(kTempo) + Track(Opening(0) + kEnd) + Track(Opening(1) + kEnd) + Track(Opening(9) + kEnd) +
           Track(Opening(9) + kEnd),
       "track 1: no End of Track at the end"},
      {"EventsAfterEndOfTrack", File(kEnd + kNote0, kEnd + kNote1, "", ""),
       "track 2: events after End of Track at byte 11"},
      {"MelodyTracksOfOtherLengths", File(kNote0 + kNote0, kNote1, "", ""), "the melody tracks last differently long"},
      {"KudumTracksOfOtherLengths", File(kNote0, kNote1, kStroke, kStroke + kStroke),
       "the kudüm tracks last differently long"},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckMidiFile(c.file), c.finding) << c.name;
}

// --- Inputs replayed ---

struct Input {
  std::string name;
  bool play;  // the Play command's input (settings, then the note file), else a note file read
  std::string bytes;
};

void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }

std::vector<std::string> FilesIn(const std::string& dir, const std::string& suffix = "") {
  std::vector<std::string> paths;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        paths.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string TestName(const std::string& path) {
  std::string name;
  for (char c : path.substr(path.find_last_of('/') + 1))
    name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  return name;
}

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  // The seeds of the fuzzers: each note file read, and played with the dialog's defaults.
  for (const std::string& dir : {std::string(NUV_TEST_DATA_DIR), std::string(NUV_SOURCE_DIR) + "/examples",
                                 std::string(NUV_SOURCE_DIR) + "/fuzz/seeds"})
    for (const std::string& path : FilesIn(dir, ".nta")) {
      const std::string file = ReadFileBytes(path);
      inputs.push_back({"Read_" + TestName(path), false, file});
      inputs.push_back({"Play_" + TestName(path), true, DefaultPlaySettings() + file});
    }
  // What the fuzzers found.
  for (const std::string& path : FilesIn(std::string(NUV_TEST_DATA_DIR) + "/fuzz/read"))
    inputs.push_back({"FoundReading_" + TestName(path), false, ReadFileBytes(path)});
  for (const std::string& path : FilesIn(std::string(NUV_TEST_DATA_DIR) + "/fuzz/play"))
    inputs.push_back({"FoundPlaying_" + TestName(path), true, ReadFileBytes(path)});
  return inputs;
}

class InputTest : public testing::TestWithParam<Input> {};

TEST_P(InputTest, IsAnsweredAsItShouldBe) {
  const Input& input = GetParam();
  FuzzRun run;
  const auto* data = reinterpret_cast<const uint8_t*>(input.bytes.data());
  EXPECT_EQ(input.play ? run.Play(data, input.bytes.size()) : run.Read(data, input.bytes.size()), "");
}

INSTANTIATE_TEST_SUITE_P(Fuzz, InputTest, testing::ValuesIn(Inputs()),
                         [](const testing::TestParamInfo<Input>& info) { return info.param.name; });

// The score importers' seeds (the scores of tests/data/import/) and what their fuzzers found.
struct ScoreInput {
  std::string name;
  ScoreFormat format;
  std::string bytes;
};
void PrintTo(const ScoreInput& input, std::ostream* out) { *out << input.name; }

std::vector<ScoreInput> ScoreInputs() {
  std::vector<ScoreInput> inputs;
  for (const std::string& path : FilesIn(std::string(NUV_TEST_DATA_DIR) + "/import")) {
    const ScoreFormat format = FormatOfPath(path);
    if (format != ScoreFormat::NoteFile) inputs.push_back({"Score_" + TestName(path), format, ReadFileBytes(path)});
  }
  for (const std::string& path : FilesIn(std::string(NUV_TEST_DATA_DIR) + "/fuzz/musicxml")) {
    std::string bytes = ReadFileBytes(path);
    const ScoreFormat format = bytes.starts_with("PK") ? ScoreFormat::Mxl : ScoreFormat::MusicXml;
    inputs.push_back({"FoundMusicXml_" + TestName(path), format, std::move(bytes)});
  }
  for (const std::string& path : FilesIn(std::string(NUV_TEST_DATA_DIR) + "/fuzz/symbtr"))
    inputs.push_back({"FoundSymbTr_" + TestName(path), ScoreFormat::SymbTr, ReadFileBytes(path)});
  return inputs;
}

class ScoreInputTest : public testing::TestWithParam<ScoreInput> {};

TEST_P(ScoreInputTest, IsReadOrRefused) {
  const ScoreInput& input = GetParam();
  EXPECT_EQ(CheckImport(reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size(), input.format), "");
}

INSTANTIATE_TEST_SUITE_P(Fuzz, ScoreInputTest, testing::ValuesIn(ScoreInputs()),
                         [](const testing::TestParamInfo<ScoreInput>& info) { return info.param.name; });

// Settings of each kind on a fixture: two presses, typing into the selectors, metronomes and volumes
// typed, some failing validation or out of range: each press plays or says why.
TEST(PlaySettings, SettingsOfEveryKindAreAnswered) {
  const std::string piece = ReadFileBytes(DataPath("nine-eighths.nta"));
  const struct {
    const char* name;
    std::vector<int> settings;
  } cases[] = {
      {"TwoPressesWithTheGapOfAnEarlierRendering", {0x03, 0, 10, 12, 4, 0}},
      {"TypedIntoEverySelector", {0x7C, 1, 2, 3, 4, 5}},
      {"MetronomesAndVolumesTyped", {0x00, 12, 11, 13, 1, 0, 0, 120, 0, 0, 0, 60, 0, 0, 150, 100, 0, 0x75}},
      {"MetronomeOutOfRange", {0x00, 12, 11, 13, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x02}},
      {"MetronomeTypedAsCharacters", {0x00, 12, 11, 13, 1, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0x03}},
  };
  for (const auto& c : cases) {
    std::string input;
    for (int b : c.settings) input += static_cast<char>(b);
    input.resize(kPlaySettingsSize, '\0');
    input += piece;
    FuzzRun run;
    EXPECT_EQ(run.Play(reinterpret_cast<const uint8_t*>(input.data()), input.size()), "") << c.name;
  }
}

}  // namespace
