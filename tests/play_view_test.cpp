// The stop dialog as the player's view: from the player's position it shows the bar as played of all
// bars played, the usul of that bar and its cycle with the stroke now sounding, or that no kudüm is
// heard. The position is the test's own, set before each turn of the dialog's timer; the file the
// Play command wrote is captured, and its kudüm strokes say what the view must show at each moment.
#include <cctype>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "app/PlayerDlg.h"
#include "app/PracticePlayer.h"
#include "platform/mci/Mci.h"
#include "render/PlayTimeline.h"
#include "score/UsulCatalogue.h"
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
  std::vector<std::string> names;  // each mark's name, written under it
  int beats = 0;                   // the beats numbered under the cycle
  bool practising = false;         // the practice rows can be used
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
               strip->span,
               {},
               0,
               false};
      for (const StripMark& mark : strip->marks) {
        now.letters += mark.letter;
        now.starts.push_back(mark.start);
        now.names.push_back(mark.name);
      }
      now.beats = strip->beats;
      now.practising = user.Control(IDC_PLAY_MUTE1)->enabled;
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
  // Each mark named as musicians call its stroke, under it; the practice rows idle, as a file is
  // written and nothing is played.
  for (const Seen& now : seen) {
    ASSERT_EQ(now.names.size(), now.letters.size()) << now.cycle;
    for (size_t mark = 0; mark < now.names.size(); ++mark) {
      const char drum = static_cast<char>(std::toupper(static_cast<unsigned char>(now.letters[mark])));
      EXPECT_EQ(now.names[mark], drum == 'D' ? "düm" : drum == 'T' ? "tek" : "tekâ") << now.cycle;
    }
    EXPECT_FALSE(now.practising);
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
    EXPECT_EQ(seen[0].beats, 2);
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
  EXPECT_EQ(seen[0].beats, 4);
  EXPECT_EQ(seen[6].beats, 3);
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
      EXPECT_EQ(seen[i].beats, 0) << c.what;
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

// The practice rows of the player window, on a piece of four "Sofyan" bars whose timeline the test
// writes itself, and a position of its own: the keys and the buttons set the player, the window
// shows what they set, and what is typed in its fields is taken with Enter.
class PlayerControls : public ::testing::Test {
 protected:
  static constexpr int kBarTicks = 960;
  static constexpr int kBars = 4;

  PlayerControls() {
    int sofyan = -1;
    for (int i = 0; i < kUsulCount; ++i)
      if (UsulCatalogue[i].name == "Sofyan") sofyan = i;
    const PlayTimeline::CycleStroke cycle[] = {
        {480, StrokeKind::Dum, 100}, {240, StrokeKind::Tek, 70}, {240, StrokeKind::Both, 100}};
    timeline.Reserve(kBars, 3 * kBars);
    timeline.Clear();
    for (int bar = 0; bar < kBars; ++bar) {
      timeline.OpenBar(bar * kBarTicks);
      timeline.AddCycle(cycle, 3);
      timeline.SetBarUsul(sofyan);
    }
    timeline.SetKudumHeard(true);
    timeline.SetEndTick(kBars * kBarTicks);
  }
  ~PlayerControls() override {
    // The sequencer keeps a speed, a span and mutes for the next piece: none for the other tests.
    SetSequencerSpeed(100);
    SetSequencerMutedChannels(0);
    SetSequencerSpan({});
    SetSequencerClick(false, kDefaultClickVolume);
  }

  // Runs the window with the actions queued on `user`.
  void Run() {
    WindowSystem* previous = SetWindowSystem(&user);
    const PlayPosition position = [this] { return progress; };
    practice.SetPosition(position);
    practice.Begin(timeline, 4, 4);
    COkDlg stop(&timeline, position);
    stop.SetPractice(&practice);
    stop.DoModal();
    practice.End();
    SetWindowSystem(previous);
  }
  // At `tick`, as the window's timer shows it.
  void At(int tick) {
    user.Do([this, tick](HeadlessWindowSystem& shown) {
      progress.tick = tick;
      shown.TopWindow()->wnd->SendMessage(WM_TIMER, COkDlg::kProgressTimer);
    });
  }
  static bool Down(const HeadlessWindowSystem& shown, int id) { return shown.Control(id)->checked; }

  HeadlessWindowSystem user;
  PlayTimeline timeline;
  PracticePlayer practice;
  SequencerProgress progress{true, 0, 16000, 0, kBars* kBarTicks};
};

// What the window shows of the practice player after a step, and what the player holds then. Unless
// a step says otherwise, the click is off at its first volume and there is no count-in.
struct Shown {
  std::string speed;
  bool muted[kPracticeParts];
  bool solo[kPracticeParts];
  std::string loopFrom, loopTo;
  bool looping;
  bool click = false;
  std::string clickVolume = "tık %80";
  bool countIn = false;
};
struct Held {
  double speed;
  bool muted[kPracticeParts];
  PracticeSpan span;
  bool click;
  int clickVolume;
  bool countIn;
};

Shown ShownNow(const HeadlessWindowSystem& user) {
  const auto down = [&user](int id) { return user.Control(id)->checked; };
  return {Text(user, IDC_PLAY_SPEED),
          {down(IDC_PLAY_MUTE1), down(IDC_PLAY_MUTE2), down(IDC_PLAY_MUTE_KUDUM)},
          {down(IDC_PLAY_SOLO1), down(IDC_PLAY_SOLO2), down(IDC_PLAY_SOLO_KUDUM)},
          Text(user, IDC_PLAY_LOOP_FROM),
          Text(user, IDC_PLAY_LOOP_TO),
          down(IDC_PLAY_LOOP),
          down(IDC_PLAY_CLICK),
          Text(user, IDC_PLAY_CLICK_VOLUME),
          down(IDC_PLAY_COUNT_IN)};
}

Held HeldNow(const PracticePlayer& practice) {
  return {
      practice.Speed(),
      {practice.Muted(PracticePart::First), practice.Muted(PracticePart::Second), practice.Muted(PracticePart::Kudum)},
      practice.Span(),
      practice.Click(),
      practice.ClickVolume(),
      practice.CountIn()};
}

// The window as expected, and the player as the window says: the speed it names, the parts whose
// toggles are down, the bars in the loop's fields.
void ExpectShown(const Shown& seen, const Held& held, const Shown& expected, const std::string& step) {
  SCOPED_TRACE(step);
  EXPECT_EQ(seen.speed, expected.speed);
  EXPECT_EQ("hız %" + SpeedText(held.speed), expected.speed);
  for (int part = 0; part < kPracticeParts; ++part) {
    EXPECT_EQ(seen.muted[part], expected.muted[part]) << "part " << part;
    EXPECT_EQ(held.muted[part], expected.muted[part]) << "part " << part;
    EXPECT_EQ(seen.solo[part], expected.solo[part]) << "part " << part;
  }
  EXPECT_EQ(seen.loopFrom, expected.loopFrom);
  EXPECT_EQ(seen.loopTo, expected.loopTo);
  EXPECT_EQ(seen.looping, expected.looping);
  EXPECT_EQ(held.span.passes == 0, expected.looping);
  if (expected.looping) {
    EXPECT_EQ(std::to_string(held.span.fromBar), expected.loopFrom);
    EXPECT_EQ(std::to_string(held.span.toBar), expected.loopTo);
  }
  EXPECT_EQ(seen.click, expected.click);
  EXPECT_EQ(held.click, expected.click);
  EXPECT_EQ(seen.clickVolume, expected.clickVolume);
  EXPECT_EQ("tık %" + std::to_string(held.clickVolume), expected.clickVolume);
  EXPECT_EQ(seen.countIn, expected.countIn);
  EXPECT_EQ(held.countIn, expected.countIn);
}

// The keys, and the buttons beside them, one step after another at the bar given, each with what the
// window shows after it: one act of each, those that undo it, and the speed's ends.
TEST_F(PlayerControls, KeysAndButtonsSetThePlayerAndTheWindowShowsIt) {
  struct Step {
    const char* what;
    int tick;
    std::function<void(HeadlessWindowSystem&)> act;
    Shown shown;
  };
  const auto key = [](WPARAM k) { return [k](HeadlessWindowSystem& user) { user.PressKey(k); }; };
  const auto press = [](int id) { return [id](HeadlessWindowSystem& user) { user.Press(id); }; };
  const auto times = [](int n, WPARAM k) {
    return [n, k](HeadlessWindowSystem& user) {
      for (int i = 0; i < n; ++i) user.PressKey(k);
    };
  };
  const std::vector<Step> steps = {
      {"+", 0, key(VK_ADD), {"hız %105", {}, {}, "", "", false}},
      {"- twice", 0, times(2, VK_SUBTRACT), {"hız %95", {}, {}, "", "", false}},
      {"the slower button, down to the least", 0, times(20, VK_SUBTRACT), {"hız %25", {}, {}, "", "", false}},
      {"the faster button", 0, press(IDC_PLAY_FASTER), {"hız %30", {}, {}, "", "", false}},
      {"the slower button", 0, press(IDC_PLAY_SLOWER), {"hız %25", {}, {}, "", "", false}},
      {"+ up to the most", 0, times(40, VK_ADD), {"hız %200", {}, {}, "", "", false}},
      {"1", 0, key('1'), {"hız %200", {true, false, false}, {}, "", "", false}},
      {"k", 0, key('K'), {"hız %200", {true, false, true}, {false, true, false}, "", "", false}},
      {"1 again", 0, key('1'), {"hız %200", {false, false, true}, {}, "", "", false}},
      {"the second's mute button",
       0,
       press(IDC_PLAY_MUTE2),
       {"hız %200", {false, true, true}, {true, false, false}, "", "", false}},
      {"2 and k: all heard",
       0,
       [](HeadlessWindowSystem& user) {
         user.PressKey('2');
         user.PressKey('K');
       },
       {"hız %200", {}, {}, "", "", false}},
      {"the kudüm alone",
       0,
       press(IDC_PLAY_SOLO_KUDUM),
       {"hız %200", {true, true, false}, {false, false, true}, "", "", false}},
      {"the second alone",
       0,
       press(IDC_PLAY_SOLO2),
       {"hız %200", {true, false, true}, {false, true, false}, "", "", false}},
      {"the second alone again: all heard", 0, press(IDC_PLAY_SOLO2), {"hız %200", {}, {}, "", "", false}},
      {"l in the second bar", kBarTicks + 10, key('L'), {"hız %200", {}, {}, "2", "2", true}},
      {"l again", kBarTicks + 10, key('L'), {"hız %200", {}, {}, "", "", false}},
      {"the loop's button in the third bar", 2 * kBarTicks, press(IDC_PLAY_LOOP), {"hız %200", {}, {}, "3", "3", true}},
      {"the loop's button again", 2 * kBarTicks, press(IDC_PLAY_LOOP), {"hız %200", {}, {}, "", "", false}},
      {"c", 0, key('C'), {"hız %200", {}, {}, "", "", false, true}},
      {"the click's louder button, up to the most",
       0,
       [](HeadlessWindowSystem& user) {
         for (int i = 0; i < 3; ++i) user.Press(IDC_PLAY_CLICK_LOUDER);
       },
       {"hız %200", {}, {}, "", "", false, true, "tık %100"}},
      {"the click's toggle", 0, press(IDC_PLAY_CLICK), {"hız %200", {}, {}, "", "", false, false, "tık %100"}},
      {"the click's softer button, off, down to none",
       0,
       [](HeadlessWindowSystem& user) {
         for (int i = 0; i < 11; ++i) user.Press(IDC_PLAY_CLICK_SOFTER);
       },
       {"hız %200", {}, {}, "", "", false, false, "tık %0"}},
      {"the click's louder button, then c again",
       0,
       [](HeadlessWindowSystem& user) {
         user.Press(IDC_PLAY_CLICK_LOUDER);
         user.PressKey('C');
       },
       {"hız %200", {}, {}, "", "", false, true, "tık %10"}},
      {"the count-in's toggle",
       0,
       press(IDC_PLAY_COUNT_IN),
       {"hız %200", {}, {}, "", "", false, true, "tık %10", true}},
      {"the count-in's toggle again",
       0,
       press(IDC_PLAY_COUNT_IN),
       {"hız %200", {}, {}, "", "", false, true, "tık %10", false}},
  };
  std::vector<Shown> seen(steps.size());
  std::vector<Held> held(steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    At(steps[i].tick);
    steps[i].act(user);
    user.Do([&, i](HeadlessWindowSystem& shown) {
      seen[i] = ShownNow(shown);
      held[i] = HeldNow(practice);
    });
  }
  user.PressEscape();
  Run();
  EXPECT_TRUE(user.ScriptErrors().empty());
  for (size_t i = 0; i < steps.size(); ++i) ExpectShown(seen[i], held[i], steps[i].shown, steps[i].what);
}

// Enter in a field of the window takes what it holds and the piece plays on: bars to loop, from
// either field, in either order, past the last one the last; what is not a bar is said, and the
// field keeps it, chosen, for the bar typed over it. The player's keys typed in a field are the
// field's.
TEST_F(PlayerControls, EnterInAFieldTakesTheBarsTypedAndThePiecePlaysOn) {
  struct Case {
    const char* from;
    const char* to;
    int enterIn;
    int fromBar, toBar;  // the loop then; 0: none
  };
  const Case cases[] = {
      {"2", "3", IDC_PLAY_LOOP_TO, 2, 3},   {"3", "", IDC_PLAY_LOOP_FROM, 3, 3}, {"", "2", IDC_PLAY_LOOP_TO, 2, 2},
      {"4", "1", IDC_PLAY_LOOP_FROM, 1, 4}, {"3", "99", IDC_PLAY_LOOP_TO, 3, 4}, {"2x", "3", IDC_PLAY_LOOP_FROM, 0, 0},
      {"0", "", IDC_PLAY_LOOP_FROM, 0, 0},  {"", "", IDC_PLAY_LOOP_TO, 0, 0},
  };
  for (const Case& c : cases) {
    user.Type(IDC_PLAY_LOOP_FROM, c.from);
    user.Type(IDC_PLAY_LOOP_TO, c.to);
    user.Do([&c](HeadlessWindowSystem& shown) { shown.TopWindow()->focus = shown.Control(c.enterIn); });
    user.PressEnter();
    user.Do([this, &c](HeadlessWindowSystem& shown) {
      SCOPED_TRACE(testing::Message() << "\"" << c.from << "\" to \"" << c.to << "\"");
      ASSERT_EQ(shown.TopDialogId(), IDD_OK_DIALOG) << "Enter ended the window";
      const bool bad = c.fromBar == 0;
      EXPECT_EQ(shown.Messages().size(), bad ? 1u : 0u);
      if (bad) {
        const std::string typed = std::string(c.from).empty() ? c.to : c.from;
        EXPECT_EQ(shown.Messages()[0].text, "\"" + typed + "\" bir ölçü değil: 1 ile 4 arasında bir ölçü yazınız.");
        const HWND field = shown.TopWindow()->focus;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text, typed);
        EXPECT_EQ(field->selEnd - field->selStart, static_cast<int>(typed.size()));
        shown.ClearMessages();
        EXPECT_EQ(practice.Span().passes, 1) << "a loop of what is no bar";
        EXPECT_FALSE(Down(shown, IDC_PLAY_LOOP));
        EXPECT_EQ(Text(shown, IDC_PLAY_LOOP_TEXT), "");
      } else {
        EXPECT_EQ(practice.Span().fromBar, c.fromBar);
        EXPECT_EQ(practice.Span().toBar, c.toBar);
        EXPECT_EQ(practice.Span().passes, 0);
        EXPECT_EQ(Text(shown, IDC_PLAY_LOOP_FROM), std::to_string(c.fromBar));
        EXPECT_EQ(Text(shown, IDC_PLAY_LOOP_TO), std::to_string(c.toBar));
        EXPECT_TRUE(Down(shown, IDC_PLAY_LOOP));
        EXPECT_EQ(Text(shown, IDC_PLAY_LOOP_TEXT),
                  "döngü " + std::to_string(c.fromBar) + "-" + std::to_string(c.toBar) + " 1/∞");
      }
    });
    if (c.fromBar) user.Press(IDC_PLAY_LOOP);  // let go, for the next case
  }
  // The pass now playing, as the player counts them from 0.
  user.Type(IDC_PLAY_LOOP_FROM, "2");
  user.Type(IDC_PLAY_LOOP_TO, "3");
  user.PressEnter();
  user.Do([this](HeadlessWindowSystem&) { progress.pass = 4; });
  At(kBarTicks);
  user.Do([](HeadlessWindowSystem& shown) { EXPECT_EQ(Text(shown, IDC_PLAY_LOOP_TEXT), "döngü 2-3 5/∞"); });
  user.Press(IDC_PLAY_LOOP);
  // A bar to go to that is no bar; a key in the field is the field's, not the player's.
  user.Type(IDC_PLAY_GO_TO, "zwei");
  user.PressEnter();
  user.PressKey('1');
  user.PressKey(VK_ADD);
  user.PressKey('C');
  user.Do([this](HeadlessWindowSystem& shown) {
    ASSERT_EQ(shown.Messages().size(), 1u);
    EXPECT_EQ(shown.Messages()[0].text, "\"zwei\" bir ölçü değil: 1 ile 4 arasında bir ölçü yazınız.");
    EXPECT_EQ(shown.TopWindow()->focus, shown.Control(IDC_PLAY_GO_TO));
    EXPECT_FALSE(practice.Muted(PracticePart::First));
    EXPECT_FALSE(practice.Click());
    EXPECT_EQ(practice.Speed(), 100);
  });
  user.Type(IDC_PLAY_GO_TO, "3");
  user.PressEnter();
  user.Do([](HeadlessWindowSystem& shown) {
    EXPECT_EQ(shown.TopDialogId(), IDD_OK_DIALOG);
    EXPECT_EQ(shown.Messages().size(), 1u) << "a bar that is one said as none";
    EXPECT_EQ(Text(shown, IDC_PLAY_GO_TO), "") << "the bar gone to stays in the field";
  });
  // A loop still playing as the window closes is the piece's own: the next press plays it whole.
  user.Type(IDC_PLAY_LOOP_FROM, "2");
  user.PressEnter();
  user.PressEscape();
  Run();
  EXPECT_TRUE(user.ScriptErrors().empty());
  EXPECT_TRUE(practice.Span().IsWhole());
}

// The click, its volume and the count-in set in the window are the player's for the next piece: the
// window opened again shows them as they were left, and its buttons go on from there.
TEST_F(PlayerControls, TheClickAndTheCountInAreKeptForTheNextPress) {
  user.PressKey('C');
  user.Press(IDC_PLAY_CLICK_SOFTER);
  user.Press(IDC_PLAY_COUNT_IN);
  user.PressEscape();
  Run();
  EXPECT_TRUE(practice.Click());
  EXPECT_EQ(practice.ClickVolume(), 70);
  EXPECT_TRUE(practice.CountIn());
  Shown again{};
  user.Do([&again](HeadlessWindowSystem& shown) { again = ShownNow(shown); });
  user.Press(IDC_PLAY_CLICK_SOFTER);
  user.PressEscape();
  Run();
  EXPECT_TRUE(user.ScriptErrors().empty());
  EXPECT_TRUE(again.click);
  EXPECT_EQ(again.clickVolume, "tık %70");
  EXPECT_TRUE(again.countIn);
  EXPECT_EQ(practice.ClickVolume(), 60);
}

// The time goes as the piece plays: at half the speed the written minute takes two.
TEST_F(PlayerControls, TheTimeIsShownAtTheSpeedPlayed) {
  progress.elapsedMs = 30000;
  progress.totalMs = 60000;
  const struct {
    double speed;
    const char* time;
  } cases[] = {
      {100, "0:30 / 1:00"}, {50, "1:00 / 2:00"}, {200, "0:15 / 0:30"}, {25, "2:00 / 4:00"}, {80, "0:37 / 1:15"}};
  for (const auto& c : cases) {
    user.Do([this, &c](HeadlessWindowSystem&) { practice.SetSpeed(c.speed); });
    At(0);
    user.Do([&c](HeadlessWindowSystem& shown) {
      EXPECT_EQ(Text(shown, IDC_PLAY_TIME), c.time) << c.speed;
      // The bar of progress is the file's own: half of it.
      EXPECT_EQ(shown.Control(IDC_PLAY_PROGRESS)->position, 30000) << c.speed;
    });
  }
  user.PressEscape();
  Run();
}

// Düm, tek and both drums at once, each by its name, over the four beats of the bar.
TEST_F(PlayerControls, TheStripNamesEachStrokeAndNumbersTheBeats) {
  At(kBarTicks + 500);
  user.Do([](HeadlessWindowSystem& shown) {
    const HWND strip = shown.Control(IDC_PLAY_CYCLE);
    std::vector<std::string> names;
    for (const StripMark& mark : strip->marks) names.push_back(mark.name);
    EXPECT_EQ(names, (std::vector<std::string>{"düm", "tek", "tekâ"}));
    EXPECT_EQ(strip->beats, 4);
    EXPECT_EQ(strip->litMark, 1);
    EXPECT_EQ(Text(shown, IDC_PLAY_BAR), "Ölçü 2 / 4");
  });
  user.PressEscape();
  Run();
}

// A click on "Ölçü N / M" is for a bar to go to: the field, with the bar now playing chosen in it.
TEST_F(PlayerControls, AClickOnTheBarsNumberIsForABarToGoTo) {
  At(2 * kBarTicks + 500);
  user.Press(IDC_PLAY_BAR);
  user.Do([](HeadlessWindowSystem& shown) {
    const HWND field = shown.TopWindow()->focus;
    ASSERT_EQ(field, shown.Control(IDC_PLAY_GO_TO));
    EXPECT_EQ(field->text, "3");
    EXPECT_EQ(field->selStart, 0);
    EXPECT_EQ(field->selEnd, 1);
  });
  user.PressEscape();
  Run();
}
