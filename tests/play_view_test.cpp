// The stop dialog as the player's view: from the player's position it shows the bar as played of all
// bars played, the usul of that bar and its cycle with the stroke now sounding, or that no kudüm is
// heard. The position is the test's own, set before each turn of the dialog's timer; the file the
// Play command wrote is captured, and its kudüm strokes say what the view must show at each moment.
#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "app/PlayerDlg.h"
#include "platform/mci/Mci.h"
#include "support/Midi.h"
#include "support/NuvTest.h"
#include "support/Played.h"

namespace {

// What the view shows at one moment; the cycle as its letters, the lit one in brackets.
struct Seen {
  std::string usul, bar, cycle;
  int lit = -1;
  std::string letters;
  std::vector<int> starts;  // where each mark of the cycle starts
  int span = 0;
};

// Where the test says the player is: playing, at `tick`, or over.
struct FakePlayer {
  SequencerProgress progress{true, 0, 10000, 0, 0};
  SequencerProgress operator()() const { return progress; }
};

// Plays the note file with the user's setting up, and reads the view at each of `ticks`, then once
// the piece is over. `played` gets the captured file.
std::vector<Seen> ViewAt(DialogSession& s, const std::string& noteFile,
                         const std::function<void(HeadlessWindowSystem&)>& setUp, const std::vector<int>& ticks,
                         PlayedPiece* played) {
  const std::string captured = s.dir.Path() + "/played.mid";
  FakePlayer player;
  s.dlg.m_playPosition = [&player] { return player(); };
  std::vector<Seen> seen;
  s.QueueRead(noteFile);
  if (setUp) setUp(s.user);
  s.user.Press(IDC_PLAY);
  s.user.Do([&](HeadlessWindowSystem& user) {
    ASSERT_EQ(user.TopWindow()->id, IDD_OK_DIALOG);
    const auto look = [&] {
      user.TopWindow()->wnd->SendMessage(WM_TIMER, COkDlg::kProgressTimer);
      HWND strip = user.Control(IDC_PLAY_CYCLE);
      Seen now{Text(user, IDC_PLAY_USUL),
               Text(user, IDC_PLAY_BAR),
               HeadlessWindowSystem::StripText(strip),
               strip->litMark,
               "",
               {},
               strip->span};
      for (const StripMark& mark : strip->marks) {
        now.letters += mark.letter;
        now.starts.push_back(mark.start);
      }
      seen.push_back(now);
    };
    player.progress.totalTicks = 1 << 20;
    for (int tick : ticks) {
      player.progress.tick = tick;
      look();
    }
    player.progress = {false, 10000, 10000, 0, ticks.empty() ? 0 : ticks.back()};
    look();
  });
  s.user.PressEscape();
  s.dlg.m_playOutput = PlayOutput::File(captured);
  s.Run();
  *played = ReadPlayedFile(ReadFileBytes(captured));
  return seen;
}

// A moment just after each kudüm stroke of the file sounds, on the track that strikes first.
std::vector<int> StrokeMoments(const std::vector<KudumStroke>& strokes) {
  std::vector<int> moments;
  int start = 0;
  for (const KudumStroke& stroke : strokes) {
    moments.push_back(start + stroke.gap + 1);
    start += stroke.ticks;
  }
  return moments;
}

// The letter the view writes a stroke of the file with: D at the low drum, T at the high one; a
// capital when it is strong.
char LetterOf(const KudumStroke& stroke) {
  const char letter = stroke.key == 45 ? 'D' : 'T';
  return stroke.velocity >= 89 ? letter : static_cast<char>(letter - 'A' + 'a');
}

// Checks the view at each stroke of a piece whose cycles all have `perCycle` strokes, one per bar:
// the bar as played, and the stroke lit being the file's.
void ExpectEachStrokeLit(const std::vector<Seen>& seen, const std::vector<KudumStroke>& strokes, int perCycle,
                         int bars) {
  ASSERT_EQ(seen.size(), strokes.size() + 1);
  for (size_t i = 0; i < strokes.size(); ++i) {
    const int bar = static_cast<int>(i) / perCycle + 1;
    EXPECT_EQ(seen[i].bar, "Ölçü " + std::to_string(bar) + " / " + std::to_string(bars)) << "stroke " << i;
    // The lit mark is the stroke's place in its cycle, and the file's drum and force.
    ASSERT_EQ(seen[i].lit, static_cast<int>(i) % perCycle) << "stroke " << i << ": " << seen[i].cycle;
    EXPECT_EQ(seen[i].letters[seen[i].lit], LetterOf(strokes[i])) << "stroke " << i << ": " << seen[i].cycle;
  }
  // Over: the last bar, nothing lit.
  EXPECT_EQ(seen.back().bar, "Ölçü " + std::to_string(bars) + " / " + std::to_string(bars));
  EXPECT_EQ(seen.back().lit, -1) << seen.back().cycle;
}

// A segno is '«' (0xAB) in the note file's code page.
#define SEGNO "\xAB"

// Pieces in 2/4 whose bars are played in another order than written, each bar one cycle of
// "Nîm Sofyan": düm and tek, a quarter note each.
struct OrderCase {
  const char* name;
  const char* noteLine;
  int barsPlayed;
};

const OrderCase kOrderCases[] = {
    {"two bars repeated, then a third", "{4d4r/4m4f}4s4l/", 5},
    {"a first and a second ending", "{4d4r/[1.\"4m4f]}[2.\"4s4l]/", 4},
    {"a dal segno back to the start", SEGNO "4d4r/4m4f/" SEGNO, 4},
};

TEST(PlayView, BarsAreCountedAsPlayedAcrossRepeatsAndJumpsAndTheLitStrokeIsTheFilesOwn) {
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.name);
    const std::string piece = NoteFileBytes({{0, 0}}, 2, 4, c.noteLine);
    const auto setUp = [](HeadlessWindowSystem& user) { user.Pick(IDC_USUL1, 0); };
    // The moments come from a first playing of the same piece, the checks from the file of this one.
    DialogSession probe;
    const PlayedPiece probed = PlayNoteFile(probe, piece, setUp);
    ASSERT_EQ(probed.kudum[1].size(), 2u * c.barsPlayed) << "a cycle of two strokes a bar";
    DialogSession s;
    PlayedPiece played;
    const std::vector<Seen> seen = ViewAt(s, piece, setUp, StrokeMoments(probed.kudum[1]), &played);
    ASSERT_EQ(played.kudum[1].size(), probed.kudum[1].size());
    ExpectEachStrokeLit(seen, played.kudum[1], 2, c.barsPlayed);
    for (const Seen& now : seen) EXPECT_EQ(now.usul, "Nîm Sofyan");
    // Spaced by their lengths: two quarter-note beats.
    EXPECT_EQ(seen[0].starts, (std::vector<int>{0, 240}));
    EXPECT_EQ(seen[0].span, 480);
    EXPECT_EQ(seen[0].cycle, "[D] t ");
  }
}

TEST(PlayView, ASecondUsulShowsItsOwnNameAndCycle) {
  // Two bars of 4/4 in "Sofyan", then two of three beats in "Semâî", at one metronome.
  const std::string piece = ReadFileBytes(DataPath("two-usuls.nta"));
  const auto setUp = [](HeadlessWindowSystem& user) {
    user.Pick(IDC_USUL1, 0);
    user.Pick(IDC_USUL2, 0);
    user.Type(IDC_TEMPO2, "90");
  };
  DialogSession probe;
  const PlayedPiece probed = PlayNoteFile(probe, piece, setUp);
  ASSERT_EQ(probed.kudum[1].size(), 12u) << "four cycles of three strokes";
  DialogSession s;
  PlayedPiece played;
  const std::vector<Seen> seen = ViewAt(s, piece, setUp, StrokeMoments(probed.kudum[1]), &played);
  ExpectEachStrokeLit(seen, played.kudum[1], 3, 4);
  EXPECT_EQ(seen[0].usul, "Sofyan");
  EXPECT_EQ(seen[0].starts, (std::vector<int>{0, 480, 720}));  // a2 b1 x1
  EXPECT_EQ(seen[0].span, 960);
  EXPECT_EQ(seen[6].usul, "Semâî");
  EXPECT_EQ(seen[6].starts, (std::vector<int>{0, 240, 480}));  // a1 y1 x1
  EXPECT_EQ(seen[6].span, 720);
  EXPECT_EQ(seen[6].cycle, "[D] t  t ");
}

TEST(PlayView, WithoutAKudumItSaysSoAndStillCountsTheBars) {
  const std::string piece = ReadFileBytes(DataPath("two-usuls.nta"));
  struct Case {
    const char* what;
    std::function<void(HeadlessWindowSystem&)> setUp;
  };
  const std::vector<Case> cases = {
      {"\"Kudüm yok\" for both usuls",
       [](HeadlessWindowSystem& user) {
         user.Pick(IDC_USUL1, 1);
         user.Pick(IDC_USUL2, 1);
         user.Type(IDC_TEMPO2, "90");
       }},
      {"\"Kudüm yok\" for the second usul only",
       [](HeadlessWindowSystem& user) {
         user.Pick(IDC_USUL2, 1);
         user.Type(IDC_TEMPO2, "90");
       }},
  };
  for (const Case& c : cases) {
    DialogSession s;
    PlayedPiece played;
    // Each bar's first beat, and one in the middle of the third bar.
    const std::vector<Seen> seen = ViewAt(s, piece, c.setUp, {0, 960, 1920, 2100, 2640}, &played);
    ASSERT_TRUE(played.written) << c.what;
    EXPECT_TRUE(played.kudum[0].empty() && played.kudum[1].empty()) << c.what << ": the kudüm is heard";
    const std::vector<std::string> bars = {"Ölçü 1 / 4", "Ölçü 2 / 4", "Ölçü 3 / 4",
                                           "Ölçü 3 / 4", "Ölçü 4 / 4", "Ölçü 4 / 4"};
    ASSERT_EQ(seen.size(), bars.size()) << c.what;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].bar, bars[i]) << c.what << " at " << i;
      EXPECT_EQ(seen[i].usul, "Kudüm yok: usûlü listeden seçiniz") << c.what;
      EXPECT_EQ(seen[i].cycle, "") << c.what;
    }
  }
}

// The second usul's bars, however much slower their metronome, take the ticks of the first's: the
// view at the start shows the first bar, and at the latest tick there is, the last, of the second usul.
TEST(PlayView, BarsOfTheSlowestSecondMetronomeEndAtTheLastBar) {
  std::string line = "4d4r4m4f|";
  for (int bar = 0; bar < 140; ++bar) line += "4S4L4T|";
  const auto setUp = [](HeadlessWindowSystem& user) {
    user.Type(IDC_TEMPO1, "60000000");
    user.Type(IDC_TEMPO2, "4");
  };
  DialogSession s;
  PlayedPiece played;
  const std::vector<Seen> seen = ViewAt(s, NoteFileBytes({{0, 0}}, 4, 4, line), setUp, {0, INT_MAX}, &played);
  ASSERT_TRUE(played.written);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].bar, "Ölçü 1 / 141");
  EXPECT_EQ(seen[0].usul, "Sofyan");
  EXPECT_EQ(seen[1].bar, "Ölçü 141 / 141");
  EXPECT_EQ(seen[1].usul, "Semâî");
}

// The bars and strokes the player's view is given are made only for an output that shows the piece:
// a file kept in memory for its owner to write (nuv-cli render) leaves the timeline empty, with the
// same bytes, and a press for a file output after it makes the timeline again.
TEST(PlayView, TheTimelineIsMadeOnlyForAnOutputThatShowsThePiece) {
  const OrderCase& piece = kOrderCases[0];
  struct Press {
    const char* output;
    bool shown;
  };
  const Press presses[] = {{"a file", true}, {"memory", false}, {"a file again", true}};
  struct Made {
    size_t bars = 0, strokes = 0;
    std::string file;
  };
  std::vector<Made> made(std::size(presses));
  DialogSession s;
  const std::string captured = s.dir.Path() + "/played.mid";
  s.QueueRead(NoteFileBytes({{0, 0}}, 2, 4, piece.noteLine));
  s.user.Pick(IDC_USUL1, 0);
  for (size_t i = 0; i < std::size(presses); ++i) {
    s.user.Do([&, i](HeadlessWindowSystem&) {
      s.dlg.m_playOutput = presses[i].shown ? PlayOutput::File(captured) : PlayOutput::Memory();
    });
    s.user.Press(IDC_PLAY);
    s.user.Do([&, i](HeadlessWindowSystem& user) {
      ASSERT_EQ(user.TopWindow()->id, IDD_OK_DIALOG) << presses[i].output;
      const PlayTimeline& timeline = s.dlg.m_renderer.timeline;
      const std::vector<unsigned char> kept = s.dlg.m_playOutput.Bytes();
      made[i] = {timeline.Bars().size(), timeline.Strokes().size(),
                 presses[i].shown ? ReadFileBytes(captured) : std::string(kept.begin(), kept.end())};
    });
    s.user.PressEscape();
  }
  s.Run();
  for (size_t i = 0; i < std::size(presses); ++i) {
    SCOPED_TRACE(presses[i].output);
    const PlayedPiece played = ReadPlayedFile(made[i].file);
    ASSERT_TRUE(played.written);
    EXPECT_EQ(made[i].file, made[0].file) << "another file";
    if (presses[i].shown) {
      EXPECT_EQ(made[i].bars, static_cast<size_t>(piece.barsPlayed));
      EXPECT_EQ(made[i].strokes, played.kudum[1].size());
      EXPECT_FALSE(played.kudum[1].empty());
    } else {
      EXPECT_EQ(made[i].bars, 0u);
      EXPECT_EQ(made[i].strokes, 0u);
    }
  }
}

}  // namespace
