// The example pieces: each reads without a message, and plays with its usul's kudüm in step with the
// melody bar by bar, in a file that midicsv reads.
#include <dirent.h>

#include <algorithm>
#include <cctype>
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
    const int velocity = letter == 'g' ? 127 : loud.find(letter) != std::string_view::npos ? 89
                                             : middle.find(letter) != std::string_view::npos ? 63 : 45;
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

class ExampleTest : public testing::TestWithParam<std::string> {};

TEST_P(ExampleTest, PlaysWithTheKudumInStep) {
  const std::string path = std::string(NUV_SOURCE_DIR "/examples/") + GetParam();
  DialogSession session;
  std::vector<std::string> readMessages;
  session.QueueRead(ReadFileBytes(path), GetParam());
  session.user.Do([&](HeadlessWindowSystem& user) {
    for (const ShownMessage& m : user.Messages()) readMessages.push_back(m.text);
  });
  // The first usul of each family, as a musician would choose it where there is a choice.
  session.user.Pick(IDC_USUL1, 0);
  session.user.Do([&](HeadlessWindowSystem& user) {
    if (user.Control(IDC_USUL2)->entries.size() > 0) user.Pick(IDC_USUL2, 0);
  });
  session.user.Press(IDC_PLAY);
  session.user.PressEscape();
  const std::string captured = session.dir.Path() + "/played.mid";
  SetSequencerCapture(captured.c_str());
  session.Run();
  SetSequencerCapture(nullptr);
  EXPECT_TRUE(readMessages.empty()) << readMessages[0];
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_TRUE(session.user.ScriptErrors().empty());

  const PlayedPiece piece = ReadPlayedFile(ReadFileBytes(captured));
  ASSERT_TRUE(piece.written);
  ASSERT_GT(piece.melody[0].size(), 8u);
  ASSERT_FALSE(piece.kudum[1].empty());

  // The kudüm splits into whole cycles of the piece's usuls, and every cycle starts where a note of
  // the melody starts; both end together.
  std::vector<std::string_view> patterns = {UsulCatalogue[session.dlg.m_score.bars.usul1].pattern};
  if (session.dlg.m_score.bars.usul2 >= 0) patterns.push_back(UsulCatalogue[session.dlg.m_score.bars.usul2].pattern);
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

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest, testing::ValuesIn(Examples()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param.substr(0, info.param.size() - 4))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
