// The example pieces: each reads without a message, and plays with the usul examples/README.md names
// for it, its kudüm in step with the melody bar by bar, in a file that midicsv reads; rendered into
// sound it peaks a few dB below full scale, unclipped, and ends soon after its last note.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "platform/mci/Mci.h"

#include "score/UsulCatalogue.h"
#include "support/Played.h"

namespace {

std::vector<std::string> Examples() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(NUV_SOURCE_DIR "/examples")) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".nta") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The strokes of one cycle of one of the patterns at stroke `first` of kudüm track 5, by each stroke's
// drum and velocity: their number, or 0 when no pattern's cycle stands there.
size_t CycleAt(const std::vector<KudumStroke>& strokes, size_t first, const std::vector<std::string_view>& patterns) {
  const auto matches = [](const KudumStroke& stroke, char letter) {
    const std::string_view lowTom = "abc", loud = "akzg", middle = "bhy";
    const int key = lowTom.find(letter) != std::string_view::npos ? 45 : 47;
    const int velocity = letter == 'g'                                   ? 127
                         : loud.find(letter) != std::string_view::npos   ? 89
                         : middle.find(letter) != std::string_view::npos ? 63
                                                                         : 45;
    return stroke.key == key && stroke.velocity == velocity;
  };
  for (std::string_view pattern : patterns) {
    const size_t count = pattern.size() / 2;
    if (first + count > strokes.size()) continue;
    bool all = true;
    for (size_t k = 0; k < count && all; ++k) all = matches(strokes[first + k], pattern[2 * k]);
    if (all) return count;
  }
  return 0;
}

// The usuls examples/README.md names, by file: the cells of its table's rows that start with a file.
struct NamedUsuls {
  std::string usul1, usul2;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::map<std::string, NamedUsuls> ExampleUsuls() {
  std::map<std::string, NamedUsuls> usuls;
  const std::string guide = ReadFileBytes(NUV_SOURCE_DIR "/examples/README.md");
  size_t start = 0;
  for (size_t end; (end = guide.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = guide.substr(start, end - start);
    if (line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;  // file, time, usul, second usul
    for (size_t bar = 0, next; (next = line.find('|', bar + 1)) != std::string::npos; bar = next)
      cells.push_back(Trimmed(line.substr(bar + 1, next - bar - 1)));
    if (cells.size() == 4) usuls[cells[0].substr(1, cells[0].size() - 2)] = {cells[2], cells[3]};
  }
  return usuls;
}

// Picks the entry of this text in a usul list; a test failure when the list has none such.
void PickUsul(HeadlessWindowSystem& user, int controlId, const std::string& name) {
  const std::vector<std::string> entries = Entries(user, controlId);
  const auto found = std::find(entries.begin(), entries.end(), name);
  ASSERT_NE(found, entries.end()) << name << " is not among the usuls that fit";
  user.Pick(controlId, static_cast<int>(found - entries.begin()));
}

// Reads an example, chooses its usuls as examples/README.md names them and plays it with the
// dialog's defaults, capturing the file into the session's folder.
struct PlayedExample {
  std::vector<std::string> readMessages;
  std::string midiPath;
  PlayedPiece piece;
};

PlayedExample PlayExample(DialogSession& session, const std::string& name) {
  PlayedExample played;
  const NamedUsuls usuls = ExampleUsuls()[name];
  EXPECT_FALSE(usuls.usul1.empty()) << "examples/README.md names no usul for " << name;
  session.QueueRead(ReadFileBytes(std::string(NUV_SOURCE_DIR "/examples/") + name), name);
  session.user.Do([&](HeadlessWindowSystem& user) {
    for (const ShownMessage& m : user.Messages()) played.readMessages.push_back(m.text);
    PickUsul(user, IDC_USUL1, usuls.usul1);
    if (!usuls.usul2.empty()) PickUsul(user, IDC_USUL2, usuls.usul2);
    // One usul for each kind of bar: then the piece changes its usul, and the guide says so.
    EXPECT_EQ(Entries(user, IDC_USUL2).empty(), usuls.usul2.empty()) << name;
    // Queued from here, after the picks.
    user.Press(IDC_PLAY);
    user.PressEscape();
  });
  played.midiPath = session.dir.Path() + "/played.mid";
  session.dlg.m_playOutput = PlayOutput::File(played.midiPath);
  session.Run();
  played.piece = ReadPlayedFile(ReadFileBytes(played.midiPath));
  return played;
}

TEST(Examples, TheGuideNamesAnUsulForEveryExample) {
  const std::map<std::string, NamedUsuls> usuls = ExampleUsuls();
  for (const std::string& name : Examples()) EXPECT_TRUE(usuls.count(name)) << name;
  EXPECT_EQ(usuls.size(), Examples().size()) << "a row for a file that is not there";
}

class ExampleTest : public testing::TestWithParam<std::string> {};

TEST_P(ExampleTest, PlaysWithTheKudumInStep) {
  DialogSession session;
  const PlayedExample played = PlayExample(session, GetParam());
  const std::string& captured = played.midiPath;
  EXPECT_TRUE(played.readMessages.empty()) << played.readMessages[0];
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_TRUE(session.user.ScriptErrors().empty());

  const PlayedPiece& piece = played.piece;
  ASSERT_TRUE(piece.written);
  ASSERT_GT(piece.melody[0].size(), 8u);
  ASSERT_FALSE(piece.kudum[1].empty());

  // The kudüm splits into whole cycles of the piece's usuls, and every cycle starts where a note of
  // the melody starts; both end together.
  const UsulIdentification& found = session.dlg.m_identification;
  std::vector<std::string_view> patterns = {UsulCatalogue[found.usuls[0].stageValue].pattern};
  if (found.HasSecondUsul()) patterns.push_back(UsulCatalogue[found.usuls[1].stageValue].pattern);
  std::set<long> noteStarts;
  long time = 0;
  for (const MelodyNote& note : piece.melody[1]) {
    noteStarts.insert(time);
    time += note.ticks;
  }
  const long melodyEnd = time - 960;  // without the closing rest
  long kudumTime = 0;
  int cycles = 0;
  for (size_t i = 0; i < piece.kudum[1].size();) {
    EXPECT_TRUE(noteStarts.count(kudumTime)) << "cycle " << cycles << " starts at " << kudumTime << ", between notes";
    const size_t strokes = CycleAt(piece.kudum[1], i, patterns);
    ASSERT_GT(strokes, 0u) << "no usul's cycle at stroke " << i;
    for (size_t k = 0; k < strokes; ++k) kudumTime += piece.kudum[1][i + k].ticks;
    i += strokes;
    ++cycles;
  }
  EXPECT_EQ(kudumTime, melodyEnd);
  EXPECT_GE(cycles, 8);
  EXPECT_EQ(TotalTicks(piece.kudum[0]), TotalTicks(piece.kudum[1]));
  EXPECT_EQ(TotalTicks(piece.melody[0]), TotalTicks(piece.melody[1]));

  const Csv csv = ReadWithMidicsv(captured);
  EXPECT_TRUE(csv.ok) << csv.output;
  ASSERT_EQ(csv.tracks.size(), 5u);
  const long sounding = std::count_if(piece.melody[0].begin(), piece.melody[0].end(),
                                      [](const MelodyNote& note) { return note.key != 0; });
  EXPECT_EQ(csv.tracks[1].notes, sounding);
  EXPECT_EQ(csv.tracks[3].notes, static_cast<int>(piece.kudum[0].size()));
}

// What sox measures of a WAV file: its peak in dB of full scale, and its length without the silence
// at its end (below -60 dB).
struct SoxMeasure {
  bool ok = false;
  double peakDb = 0, soundSeconds = 0;
};

std::string RunForOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

// The first number after `label` at the start of a line of sox's stats.
bool StatOf(const std::string& stats, const std::string& label, double* value) {
  const size_t at = stats.find("\n" + label);
  return at != std::string::npos && std::sscanf(stats.c_str() + at + 1 + label.size(), "%lf", value) == 1;
}

SoxMeasure MeasureWithSox(const std::string& wav) {
  SoxMeasure measure;
  const std::string whole = RunForOutput("sox '" + wav + "' -n stats 2>&1");
  const std::string sound = RunForOutput("sox '" + wav + "' -n reverse silence 1 0.01 -60d reverse stats 2>&1");
  measure.ok =
      StatOf("\n" + whole, "Pk lev dB", &measure.peakDb) && StatOf("\n" + sound, "Length s", &measure.soundSeconds);
  return measure;
}

// The example played and rendered at the program's own gain with `soundFont`: a listener's level,
// its peak between -6 and -1 dB of full scale, and no sample clipped.
struct LevelledExample {
  PlayedExample played;
  SoxMeasure measure;
  Wav sound;
};
LevelledExample RenderAtTheProgramsLevel(DialogSession& session, const std::string& name, const char* soundFont) {
  LevelledExample levelled;
  levelled.played = PlayExample(session, name);
  EXPECT_TRUE(levelled.played.piece.written);
  ScopedEnv setting("NUV_SOUNDFONT", soundFont), gain("NUV_GAIN", nullptr);
  const std::string wavPath = session.dir.Path() + "/played.wav";
  EXPECT_EQ(RenderWavFile(levelled.played.midiPath.c_str(), wavPath.c_str()), 0u);
  levelled.measure = MeasureWithSox(wavPath);
  EXPECT_TRUE(levelled.measure.ok) << "sox could not measure " << wavPath;
  EXPECT_GE(levelled.measure.peakDb, -6.0) << soundFont;
  EXPECT_LE(levelled.measure.peakDb, -1.0) << soundFont;
  levelled.sound = ReadWav(wavPath);
  EXPECT_TRUE(levelled.sound.ok);
  int clipped = 0;
  const std::string& data = levelled.sound.data;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const int sample =
        static_cast<int16_t>(static_cast<unsigned char>(data[i]) | static_cast<unsigned char>(data[i + 1]) << 8);
    clipped += sample >= 32767 || sample <= -32768;
  }
  EXPECT_EQ(clipped, 0) << soundFont;
  return levelled;
}

// At the program's own gain, with Debian's General MIDI SoundFont, as the examples' guide says.
TEST_P(ExampleTest, SoundsAtAListenersLevelAndEndsSoonAfterTheMusic) {
  DialogSession session;
  const LevelledExample levelled = RenderAtTheProgramsLevel(session, GetParam(), kSoundFont);
  ASSERT_TRUE(levelled.played.piece.written && levelled.measure.ok && levelled.sound.ok);
  const PlayedExample& played = levelled.played;
  const SoxMeasure& measure = levelled.measure;
  const Wav& sound = levelled.sound;
  // The melody ends before the closing rest of a whole note; the examples play at 90 to the quarter.
  const double musicSeconds = (TotalTicks(played.piece.melody[0]) - 960) / 240.0 * 60 / 90;
  EXPECT_GE(measure.soundSeconds, musicSeconds - 1.0) << "the sound stops before the music";
  EXPECT_GE(sound.Seconds(), musicSeconds);
  EXPECT_LE(sound.Seconds() - measure.soundSeconds, 1.5) << "silence after the music";
}

// The default SoundFont where it is installed, MuseScore General, at its own gain: as loud.
TEST_P(ExampleTest, SoundsAtAListenersLevelWithMuseScoreGeneral) {
  constexpr const char* kMuseScoreGeneral = "/usr/share/sounds/sf3/MuseScore_General.sf3";
  if (access(kMuseScoreGeneral, R_OK) != 0)
    GTEST_SKIP() << kMuseScoreGeneral << " is not installed (musescore-general-soundfont-small)";
  DialogSession session;
  RenderAtTheProgramsLevel(session, GetParam(), kMuseScoreGeneral);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest, testing::ValuesIn(Examples()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param.substr(0, info.param.size() - 4))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
