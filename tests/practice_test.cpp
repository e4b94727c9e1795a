// The practice player through nuv-cli play and the "file" driver: where the sound starts with
// --from, how often --loop plays its bars, how long --speed makes a piece, what --mute leaves out,
// where --count-in and --click sound, and the options' faults; and the player window's pause, which
// keeps the place, and its speed changed while the piece plays. The sound is read
// back from the WAV file, its notes found where it rises out of silence, so that nothing depends on
// how fast the driver renders.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/PracticePlayer.h"
#include "platform/mci/Mci.h"
#include "platform/mci/MidiEvents.h"
#include "support/Cli.h"
#include "support/Midi.h"
#include "support/NuvTest.h"
#include "support/Played.h"

namespace {

constexpr int kRate = 44100;
// The synthesizer's block: the player sends what falls due at the start of the block it falls in.
constexpr int kBlock = 64;
// A jump back of a loop is seen by the tick that the block after the span's end reaches, and taken
// at the block after that: so much later at each pass, at most.
constexpr int kJumpLate = 2 * kBlock;
constexpr double kSecondsPerQuarter = 0.25;  // the tests play at 240 quarters a minute

// Where notes begin: a sample louder than kQuiet after kQuietRun of samples that are not, followed
// within kRise by one louder than kLoud (a dying note that wavers about kQuiet is no new one).
constexpr int kQuiet = 30;
constexpr int kLoud = 300;
constexpr size_t kQuietRun = kRate / 50;  // 20 ms
constexpr size_t kRise = kRate / 100;     // 10 ms

std::vector<long> Onsets(const Wav& wav, int quietLevel = kQuiet, int loudLevel = kLoud) {
  const size_t frame = static_cast<size_t>(wav.channels) * 2, frames = wav.data.size() / frame;
  std::vector<int> level(frames);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < wav.channels; ++c) {
      int16_t sample;
      std::memcpy(&sample, wav.data.data() + i * frame + c * 2, 2);
      level[i] = std::max(level[i], std::abs(static_cast<int>(sample)));
    }
  std::vector<long> onsets;
  size_t quiet = kQuietRun;
  for (size_t i = 0; i < frames; ++i) {
    if (level[i] <= quietLevel) {
      ++quiet;
      continue;
    }
    const auto rise = level.begin() + static_cast<long>(std::min(i + kRise, frames));
    if (quiet >= kQuietRun &&
        std::any_of(level.begin() + static_cast<long>(i), rise, [loudLevel](int l) { return l > loudLevel; }))
      onsets.push_back(static_cast<long>(i));
    quiet = 0;
  }
  return onsets;
}

// The click's strokes: it rings on under its reverberation, far above kQuiet, between beats.
constexpr int kClickQuiet = 1500;
constexpr int kClickLoud = 3000;
std::vector<long> Clicks(const Wav& wav) { return Onsets(wav, kClickQuiet, kClickLoud); }

// The loudest sample of the 20 ms from `frame` on.
int PeakAt(const Wav& wav, long frame) {
  return wav.Peak(static_cast<double>(frame) / kRate, static_cast<double>(frame) / kRate + 0.02);
}

// The sum of squared differences of the first channel of two sounds over `frames` from their starts,
// at the shift of one against the other (up to two blocks either way) that makes it least; that
// shift in `bestShift` when asked for.
double NearestDistance(const Wav& one, long from1, const Wav& other, long from2, long frames,
                       long* bestShift = nullptr) {
  const auto sample = [](const Wav& wav, long frame) {
    int16_t value;
    std::memcpy(&value, wav.data.data() + static_cast<size_t>(frame) * 4, 2);
    return static_cast<double>(value);
  };
  double least = -1;
  for (long shift = -2 * kBlock; shift <= 2 * kBlock; ++shift) {
    if (from2 + shift < 0) continue;
    double sum = 0;
    for (long i = 0; i < frames; ++i) {
      const double d = sample(one, from1 + i) - sample(other, from2 + shift + i);
      sum += d * d;
    }
    if (least < 0 || sum < least) {
      least = sum;
      if (bestShift) *bestShift = shift;
    }
  }
  return least;
}

class Practice : public ::testing::Test {
 protected:
  // Plays `text` (4/4, at 240 to the quarter, no kudüm unless `kudum`) with `options`; the sound.
  Wav Play(const std::string& text, std::vector<std::string> options, bool kudum = false) {
    return PlayIn({4, 4, "240"}, text, std::move(options), kudum);
  }
  struct Meter {
    int num, den;
    const char* tempo;
  };
  Wav PlayIn(const Meter& meter, const std::string& text, std::vector<std::string> options, bool kudum = false) {
    const std::string wav = m_dir.Path() + "/sound.wav";
    std::remove(wav.c_str());
    std::vector<std::string> arguments = {
        "play", m_dir.Write("piece.nta", NoteFileBytes({{0, 0}}, meter.num, meter.den, text)), "--tempo1", meter.tempo};
    if (!kudum) arguments.insert(arguments.end(), {"--usul1", "Kudüm yok"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return ReadWav(wav);
  }

  TempDir m_dir;
  ScopedEnv m_driver{"NUV_AUDIO_DRIVER", "file"};
  ScopedEnv m_file{"NUV_AUDIO_FILE", (m_dir.Path() + "/sound.wav").c_str()};
  ScopedEnv m_soundFont{"NUV_SOUNDFONT", kSoundFont};
};

// Each bar begins with a rest of its own length, then the same note: where the sound starts tells
// which bar the player started at. The player sends an event at the start of the synthesizer's
// block of 64 frames in which it falls due: within one block (1.5 ms).
TEST_F(Practice, FromABarTheSoundStartsAtThatBarsFirstNote) {
  const std::string piece = "4d4r4m4f|4?4d4r4m|2?4d4r|2?4?4d|";
  const Wav whole = Play(piece, {});
  ASSERT_TRUE(whole.ok);
  const std::vector<long> first = Onsets(whole);
  ASSERT_FALSE(first.empty());
  const struct {
    const char* bar;
    int restQuarters;                                              // before the bar's first note
  } cases[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"9", 3}};  // past the last bar: the last
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("--from ") + c.bar);
    const Wav from = Play(piece, {"--from", c.bar});
    ASSERT_TRUE(from.ok);
    const std::vector<long> onsets = Onsets(from);
    ASSERT_FALSE(onsets.empty());
    const double expected = first[0] + c.restQuarters * kSecondsPerQuarter * kRate;
    // Within one block, and the millisecond the player times its events in.
    EXPECT_NEAR(onsets[0], expected, kBlock + kRate / 1000);
  }
}

// Bars 2 and 3, each a note and a long rest, three times: six notes a bar apart, then silence, and
// not bar 1's nor bar 4's (whose notes are a fifth and an octave away, an eighth into the bar).
TEST_F(Practice, ALoopPlaysItsBarsThatOftenAndNothingElse) {
  const std::string piece = "8?4s2?8?|4d2?4?|4r2?4?|8?4D2?8?|";
  const Wav whole = Play(piece, {});
  ASSERT_TRUE(whole.ok);
  const std::vector<long> all = Onsets(whole);
  ASSERT_EQ(all.size(), 4u) << "the fixture's notes are not heard apart";
  const double bar = 4 * kSecondsPerQuarter * kRate;

  const struct {
    const char* loop;
    int firstBar;
    std::vector<const char*> more;
    std::vector<double> barsAfterFirst;  // where each note is, in bars after the first
    size_t notesPerPass;
  } cases[] = {
      {"2-3x3", 2, {}, {0, 1, 2, 3, 4, 5}, 2},
      {"3-3x2", 3, {}, {0, 1}, 1},
      // Each pass twice as fast as the one before: 100 %, 200 %.
      {"2-3x2", 2, {"--speed-step", "100"}, {0, 1, 2, 2.5}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("--loop ") + c.loop);
    std::vector<std::string> options = {"--loop", c.loop};
    options.insert(options.end(), c.more.begin(), c.more.end());
    const Wav looped = Play(piece, options);
    ASSERT_TRUE(looped.ok);
    const std::vector<long> onsets = Onsets(looped);
    ASSERT_EQ(onsets.size(), c.barsAfterFirst.size());
    for (size_t i = 0; i < onsets.size(); ++i)
      EXPECT_NEAR(onsets[i] - onsets[0], c.barsAfterFirst[i] * bar,
                  kRate / 1000.0 + static_cast<double>(kJumpLate * (i / c.notesPerPass)))
          << "note " << i;
    // The loop starts with its first bar, whose note opens it, as in the whole piece: its first note
    // sounds as that bar's, not as bar 1's. (Where it falls in the file depends on when the sound
    // started before the piece did, which two runs do not share.)
    const long frames = kRate / 10;
    EXPECT_LT(NearestDistance(looped, onsets[0], whole, all[c.firstBar - 1], frames),
              NearestDistance(looped, onsets[0], whole, all[0], frames) / 20);
    // Its passes are all: the sound ends within its last bar, and the bar after is silent.
    const double end = onsets.back() + bar;
    EXPECT_LT(looped.Seconds() * kRate, end + 0.5 * kRate) << "played on after the loop";
  }
}

// The speed scales the written tempos exactly: the notes come that much sooner.
TEST_F(Practice, SpeedMakesThePieceShorterOrLongerByItsFactor) {
  const std::string piece = "4d4r4m4f|4?4?4?4?|4d4r4m4f|4?4?4?4?|4d4?4?4?|";
  const Wav written = Play(piece, {});
  const std::vector<long> base = Onsets(written);
  ASSERT_EQ(base.size(), 3u);
  for (const char* speed : {"150", "50", "87.5", "200"}) {
    SCOPED_TRACE(std::string("--speed ") + speed);
    const Wav played = Play(piece, {"--speed", speed});
    const std::vector<long> onsets = Onsets(played);
    ASSERT_EQ(onsets.size(), 3u);
    const double factor = 100 / std::atof(speed);
    EXPECT_NEAR(static_cast<double>(onsets[2] - onsets[0]) / (base[2] - base[0]), factor, 0.005 * factor);
  }
}

// A muted part's notes never reach the synthesizer: the piece with its kudüm muted sounds as the
// piece without one, and one with its melody muted leaves only the kudüm's strokes.
TEST_F(Practice, AMutedPartIsNotHeard) {
  const std::string piece = "4d4r4m4f|4s4l4t4d|";
  const Wav melody = Play(piece, {});
  const Wav mutedKudum = Play(piece, {"--mute", "kudum"}, true);
  const Wav both = Play(piece, {}, true);
  ASSERT_TRUE(melody.ok && mutedKudum.ok && both.ok);
  // From the first note, as far as both go (each starts when its driver did). The player times its
  // events in whole milliseconds of the synthesizer's clock, so two renders of one piece may place a
  // note a block apart: the muted piece must be nearer the melody alone than the piece with its
  // kudüm is, by far, at the shift of up to two blocks that brings them nearest.
  const std::vector<long> a = Onsets(melody), b = Onsets(mutedKudum), c = Onsets(both);
  ASSERT_FALSE(a.empty() || b.empty() || c.empty());
  const long frames =
      std::min({static_cast<long>(melody.data.size() / 4) - a[0], static_cast<long>(mutedKudum.data.size() / 4) - b[0],
                static_cast<long>(both.data.size() / 4) - c[0]}) -
      2 * kBlock;
  ASSERT_GT(frames, kRate / 2);
  const double muted = NearestDistance(melody, a[0], mutedKudum, b[0], frames);
  const double heard = NearestDistance(melody, a[0], both, c[0], frames);
  EXPECT_GT(heard, 0) << "the kudüm is not heard unmuted: the comparison shows nothing";
  EXPECT_LT(muted, heard / 20) << "the muted kudüm is heard";
  // Both instruments muted: no melody; the kudüm plays on.
  const Wav kudumOnly = Play(piece, {"--mute", "1", "--mute", "2"}, true);
  const Wav silent = Play(piece, {"--mute", "1", "--mute", "2"});
  ASSERT_TRUE(kudumOnly.ok && silent.ok);
  EXPECT_GT(kudumOnly.Peak(0, 2), 1000);
  EXPECT_LE(silent.Peak(0, silent.Seconds()), kQuiet) << "a muted instrument is heard";
}

// The player window's transport on the real sequencer: Space pauses and the place is kept however
// long the sound goes on meanwhile; → while paused goes to the next bar; Space again plays on from
// there. The WAV then holds bar 1's note, the silence of the pause, and bar 2's and 3's notes, each
// once.
class PlayerWindow : public RealPlaybackTest {
 protected:
  // The bytes of the file driver's sound so far: it writes beside the file it is named.
  long SoundWritten() const {
    long most = 0;
    for (const std::string& name : m_out.Files()) most = std::max(most, FileSize(m_out.Path() + "/" + name));
    return most;
  }
};

TEST_F(PlayerWindow, PauseKeepsThePlaceAndTheArrowGoesToTheNextBar) {
  // 240 to the quarter, at 25 %: a bar is four seconds, its note at its start.
  session.QueueRead(NoteFileBytes({{0, 0}}, 4, 4, "4d4?4?4?|4r4?4?4?|4m4?4?4?|"));
  session.user.Type(IDC_TEMPO1, "240");
  // The piano alone, loud: its notes rise out of silence, and die away in the rests.
  constexpr int kNoSecond = 10;
  session.user.Do(
      [](HeadlessWindowSystem& user) { ASSERT_EQ(Entries(user, IDC_INSTRUMENT2)[kNoSecond], "2. Saz yok"); });
  session.user.Pick(IDC_INSTRUMENT1, 0);
  session.user.Pick(IDC_INSTRUMENT2, kNoSecond);
  session.user.Pick(IDC_USUL1, 1);  // "Kudüm yok", after the one usul of four beats
  session.user.Type(IDC_VOLUME1, "100");
  session.user.Do([this](HeadlessWindowSystem&) { session.dlg.m_practice.SetSpeed(25); });
  session.user.Press(IDC_PLAY);
  int pausedAt = -1;
  session.user.Do([&](HeadlessWindowSystem& user) {
    ASSERT_EQ(user.TopDialogId(), IDD_OK_DIALOG);
    EXPECT_EQ(Text(user, IDC_PLAY_USUL), "Kudüm yok: usûlü listeden seçiniz");
    EXPECT_EQ(Text(user, IDC_PLAY_SPEED), "hız %25");
    EXPECT_EQ(Text(user, IDC_PLAY_PAUSE), "&Duraklat");
    ASSERT_TRUE(WaitFor([] { return GetSequencerProgress().tick > 10; }));
  });
  session.user.PressKey(VK_SPACE);
  session.user.Do([&](HeadlessWindowSystem& user) {
    const SequencerProgress paused = GetSequencerProgress();
    EXPECT_TRUE(paused.paused);
    EXPECT_TRUE(paused.playing) << "a paused piece is not over";
    ASSERT_LT(paused.tick, 960) << "paused after the first bar: the machine took four seconds to press a key";
    pausedAt = paused.tick;
    EXPECT_EQ(Text(user, IDC_PLAY_PAUSE), "&Sürdür");
    // A second of sound more, written while paused: the place stays.
    const long written = SoundWritten();
    ASSERT_TRUE(WaitFor([&] { return SoundWritten() > written + 4 * 44100; }));
    EXPECT_EQ(GetSequencerProgress().tick, pausedAt);
  });
  session.user.PressKey(VK_RIGHT);
  session.user.PressKey(VK_SPACE);
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_FALSE(GetSequencerProgress().paused);
    EXPECT_EQ(Text(user, IDC_PLAY_PAUSE), "&Duraklat");
    ASSERT_TRUE(WaitFor([] { return !GetSequencerProgress().playing; }));
  });
  session.user.Press(IDCANCEL);
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];
  const Wav wav = ReadWav(WavPath());
  ASSERT_TRUE(wav.ok);
  const std::vector<long> onsets = Onsets(wav);
  ASSERT_EQ(onsets.size(), 3u) << "a note lost or played twice: " << ::testing::PrintToString(onsets);
  // Bar 2's note comes at once after the pause, a second at least after bar 1's; bar 3's a bar later.
  EXPECT_GT(onsets[1] - onsets[0], kRate);
  EXPECT_NEAR(onsets[2] - onsets[1], 4 * kRate, kBlock + kRate / 1000.0);
}

// nuv-cli play's keys, here all typed at once ahead (its input is a file): they act as they come,
// the status line on the terminal names what they set, and q stops as Enter does.
TEST_F(Practice, KeysActOnThePlayerAndTheStatusLineSaysWhat) {
  const std::string piece = m_dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|4s4l4t4d|"));
  const struct {
    const char* keys;
    std::string lastFields;  // after the time, at the end of the last line
    bool stopped;            // before the end of the piece
  } cases[] = {
      {"+-+", "hız %105", false},
      {"1k2k", "sessiz: 1. saz, 2. saz", false},
      {"--\x1b[D\x1b[H", "hız %90", false},  // the arrows and Home at the start go nowhere else
      {"c", "tık %80", false},
      {"cc", "", false},
      {"q", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string keys = m_dir.Write("keys", c.keys);
    // script(1) gives nuv-cli a terminal for its status line; its input is the file of keys.
    const std::string command = "script -qec \"'" NUV_BINARY_DIR "/nuv-cli' play '" + piece + "' --tempo1 240 <'" +
                                keys + "'\" /dev/null >'" + m_dir.Path() + "/terminal'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string terminal = ReadFileBytes(m_dir.Path() + "/terminal");
    const size_t lastLine = terminal.rfind('\r', terminal.size() - 3);
    ASSERT_NE(lastLine, std::string::npos) << terminal;
    const std::string last = terminal.substr(lastLine);
    const std::string end = c.lastFields.empty() ? " \x1b[K\r\n" : "  " + c.lastFields + " \x1b[K\r\n";
    ASSERT_GE(last.size(), end.size()) << last;
    EXPECT_EQ(last.substr(last.size() - end.size()), end) << last;
    // Played to its end, the sound holds the piece's two seconds of notes; stopped, not.
    EXPECT_EQ(ReadWav(m_dir.Path() + "/sound.wav").Seconds() < 2, c.stopped);
  }
}

// The bar now playing looped (nuv-cli play's l) comes round until the loop is let go; then the
// piece plays on from there to its end.
TEST_F(PlayerWindow, TheBarNowPlayingLoopsUntilLetGo) {
  session.QueueRead(NoteFileBytes({{0, 0}}, 4, 4, "4d4?4?4?|4r4?4?4?|4m4?4?4?|"));
  session.user.Type(IDC_TEMPO1, "240");
  session.user.Pick(IDC_INSTRUMENT1, 0);
  session.user.Pick(IDC_INSTRUMENT2, 10);  // "2. saz yok"
  session.user.Pick(IDC_USUL1, 1);         // "Kudüm yok"
  session.user.Type(IDC_VOLUME1, "100");
  session.user.Press(IDC_PLAY);
  int passes = 0;
  session.user.Do([&](HeadlessWindowSystem&) {
    PracticePlayer& practice = session.dlg.m_practice;
    ASSERT_TRUE(WaitFor([] { return GetSequencerProgress().tick > 10; }));
    practice.LoopCurrentBar();
    ASSERT_EQ(practice.CurrentBar(), 1) << "looped after the first bar: the machine took a second to get here";
    ASSERT_TRUE(WaitFor([] { return GetSequencerProgress().pass >= 2; }));
    EXPECT_EQ(practice.StatusText().substr(0, std::string("döngü 1-1 ").size()), "döngü 1-1 ");
    practice.LoopCurrentBar();
    passes = GetSequencerProgress().pass + 1;
    EXPECT_EQ(practice.StatusText(), "");
    ASSERT_TRUE(WaitFor([] { return !GetSequencerProgress().playing; }));
  });
  session.user.Press(IDCANCEL);
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];
  const Wav wav = ReadWav(WavPath());
  ASSERT_TRUE(wav.ok);
  const std::vector<long> onsets = Onsets(wav);
  ASSERT_EQ(onsets.size(), static_cast<size_t>(passes) + 2) << ::testing::PrintToString(onsets);
  // Bar 1 a bar apart each pass (a little later at each jump back), then bars 2 and 3.
  const double bar = 4 * kSecondsPerQuarter * kRate;
  for (size_t i = 1; i < onsets.size(); ++i)
    EXPECT_NEAR(onsets[i] - onsets[i - 1], bar, kJumpLate + kRate / 1000.0) << "note " << i;
}

// The sum of squares of the first channel over `frames` from `from`: what a distance is measured against.
double Energy(const Wav& wav, long from, long frames) {
  double sum = 0;
  for (long i = 0; i < frames; ++i) {
    int16_t value;
    std::memcpy(&value, wav.data.data() + static_cast<size_t>(from + i) * 4, 2);
    sum += static_cast<double>(value) * value;
  }
  return sum;
}

// At 375 to the quarter a bar of 4/4 is 640 ms, 441 of the synthesizer's blocks: what the player
// sends whole bars after it starts falls at a block's start as its start did, and the sound shows
// the player's own timing to the sample.
constexpr double kCycle375 = 0.64 * kRate;

// The count-in is one cycle of the first bar's usul, or a bar of clicks where none sounds: with the
// instruments muted it sounds as the bar after it does, one cycle later; and after a bar of clicks
// the piece sounds as the piece without one, one cycle after the count-in's first beat. (After a
// cycle of kudüm, the piece has the drums' ring over it.)
TEST_F(Practice, ACountInIsOneCycleBeforeThePiece) {
  const std::string piece = "4d4?4r4?|4m4?4f4?|4s4?4?4?|";
  const struct {
    const char* name;
    bool kudum;
    std::vector<std::string> more;
  } cases[] = {
      {"a bar of clicks where no usul sounds", false, {}},
      {"before the bar played from", false, {"--from", "2"}},
      {"the usul's cycle of kudüm", true, {}},
  };
  const long cycle = std::lround(kCycle375), beatless = kRate * 15 / 100;  // the first beat's 150 ms
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = c.more;
    options.insert(options.end(), {"--click", "--count-in", "--mute", "1", "--mute", "2"});
    const Wav beats = PlayIn({4, 4, "375"}, piece, options, c.kudum);
    const std::vector<long> strokes = Clicks(beats);
    ASSERT_FALSE(strokes.empty());
    long shift = -1;
    const double apart = NearestDistance(beats, strokes[0], beats, strokes[0] + cycle, cycle, &shift);
    EXPECT_LT(apart, Energy(beats, strokes[0], cycle) / 20) << "the count-in is not the bar after it";
    EXPECT_LE(std::abs(shift), kRate / 1000);

    if (c.kudum) continue;
    options = c.more;
    options.emplace_back("--click");
    const Wav plain = PlayIn({4, 4, "375"}, piece, options, c.kudum);
    options.emplace_back("--count-in");
    const Wav counted = PlayIn({4, 4, "375"}, piece, options, c.kudum);
    const std::vector<long> a = Clicks(counted), b = Clicks(plain);
    ASSERT_FALSE(a.empty() || b.empty());
    const double after = NearestDistance(counted, a[0] + cycle, plain, b[0], beatless, &shift);
    EXPECT_LT(after, Energy(plain, b[0], beatless) / 100) << "the piece after the count-in is not the piece";
    EXPECT_LE(std::abs(shift), kRate / 1000) << "the count-in is not one cycle long";
  }
}

// --loop 2-3x3 with --count-in: a bar of clicks before each pass. With the instruments muted, the
// clicks go on beat after beat, each bar's first louder, and the sound is three cycles longer than
// the loop's without a count-in.
TEST_F(Practice, ACountInComesBeforeEveryPassOfALoop) {
  const std::string piece = "8?4s2?8?|4d2?4?|4r2?4?|8?4D2?8?|";
  const Wav plain = Play(piece, {"--loop", "2-3x3", "--click", "--mute", "1", "--mute", "2"});
  const Wav counted = Play(piece, {"--loop", "2-3x3", "--click", "--mute", "1", "--mute", "2", "--count-in"});
  const std::vector<long> b = Clicks(plain), a = Clicks(counted);
  ASSERT_EQ(b.size(), 24u) << "two bars of four beats, three times";
  ASSERT_EQ(a.size(), 36u) << "a bar of count-in before each pass";
  const double beat = kSecondsPerQuarter * kRate;
  int quietestAccent = 1 << 16, loudestBeat = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i] - a[0], static_cast<double>(i) * beat, kBlock + kRate / 1000.0 + kJumpLate * (i / 12))
        << "click " << i;
    int& kept = i % 4 == 0 ? quietestAccent : loudestBeat;
    kept = i % 4 == 0 ? std::min(kept, PeakAt(counted, a[i])) : std::max(kept, PeakAt(counted, a[i]));
  }
  EXPECT_GT(quietestAccent, loudestBeat * 3 / 2) << "a bar's first beat is not the loudest";
  const double longer = static_cast<double>(a.back() - a.front()) - static_cast<double>(b.back() - b.front());
  EXPECT_NEAR(longer, 3 * 4 * beat, kBlock + kRate / 1000.0 + 2 * kJumpLate);
}

// The click on the beats of the usul's cycle, or of the time signature where no usul sounds: each
// bar's as many as it has beats, a beat apart, the first louder.
TEST_F(Practice, TheClickIsOnTheBeatsItsFirstLouder) {
  const struct {
    Meter meter;
    std::string text;
    std::vector<std::string> usul;  // a usul chosen, its kudüm muted; else none
    size_t beatsPerBar;
  } cases[] = {
      {{4, 4, "240"}, "4d4r4m4f|4s4l4t4D|", {}, 4},
      {{3, 4, "240"}, "4d4r4m|4f4s4l|", {}, 3},
      {{6, 8, "120"}, "8d8r8m8f8s8l|8d8r8m8f8s8l|", {}, 6},
      {{9, 8, "120"}, "8d8r8m8f8s8l8t8d8r|8d8r8m8f8s8l8t8d8r|", {"--usul1", "0", "--mute", "kudum"}, 9},
  };
  const double beat = 0.25 * kRate;  // a quarter at 240, an eighth at 120
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.meter.num) + "/" + std::to_string(c.meter.den));
    std::vector<std::string> options = {"--click", "--mute", "1", "--mute", "2"};
    options.insert(options.end(), c.usul.begin(), c.usul.end());
    const Wav wav = PlayIn(c.meter, c.text, options, !c.usul.empty());
    ASSERT_TRUE(wav.ok);
    const std::vector<long> clicks = Clicks(wav);
    ASSERT_EQ(clicks.size(), 2 * c.beatsPerBar) << ::testing::PrintToString(clicks);
    for (size_t i = 0; i < clicks.size(); ++i)
      EXPECT_NEAR(clicks[i] - clicks[0], static_cast<double>(i) * beat, kBlock + kRate / 1000.0) << "click " << i;
    for (size_t i = 0; i < clicks.size(); ++i) {
      if (i % c.beatsPerBar == 0) continue;
      EXPECT_GT(PeakAt(wav, clicks[i - i % c.beatsPerBar]), PeakAt(wav, clicks[i]) * 3 / 2) << "click " << i;
    }
  }
}

// Muting a part leaves the click, and the click leaves the parts as they were: a piece with its
// kudüm muted and the click sounds as the click alone does, and the click off leaves nothing of it.
TEST_F(Practice, MutingLeavesTheClickAndTheClickLeavesTheParts) {
  const std::string piece = "4d4r4m4f|4s4l4t4d|";
  const Wav clickAlone = Play(piece, {"--click", "--mute", "1", "--mute", "2"});
  const Wav mutedKudum = Play(piece, {"--click", "--mute", "1", "--mute", "2", "--mute", "kudum"}, true);
  const Wav withKudum = Play(piece, {"--click", "--mute", "1", "--mute", "2"}, true);
  ASSERT_TRUE(clickAlone.ok && mutedKudum.ok && withKudum.ok);
  const std::vector<long> a = Clicks(clickAlone), b = Clicks(mutedKudum), c = Clicks(withKudum);
  ASSERT_EQ(a.size(), 8u);
  ASSERT_EQ(b.size(), 8u) << "the click is muted with the kudüm";
  ASSERT_FALSE(c.empty());
  const long frames = kRate;
  const double muted = NearestDistance(clickAlone, a[0], mutedKudum, b[0], frames);
  const double heard = NearestDistance(clickAlone, a[0], withKudum, c[0], frames);
  EXPECT_LT(muted, heard / 20) << "the muted kudüm is heard";
  // Everything muted and the click off, or at volume 0: silence.
  for (const std::vector<std::string>& off :
       {std::vector<std::string>{}, std::vector<std::string>{"--click", "--click-volume", "0"}}) {
    std::vector<std::string> options = {"--mute", "1", "--mute", "2", "--mute", "kudum"};
    options.insert(options.end(), off.begin(), off.end());
    const Wav silent = Play(piece, options, true);
    ASSERT_TRUE(silent.ok);
    EXPECT_LE(silent.Peak(0, silent.Seconds()), kQuiet) << ::testing::PrintToString(off);
  }
}

// The speed changed while the piece plays: the notes after the change come at the new speed,
// exactly, and it sounds within 30 ms of the change; the note sounding then goes on. The sound's
// clock is the position the sequencer reported right after the change: where the note before it
// puts that tick.
TEST_F(PlayerWindow, TheSpeedChangesWithin30MsAndExactly) {
  // 240 to the quarter, 240 ticks a quarter: a note every second bar, which dies away before the next.
  std::string notes;
  for (int note = 0; note < 5; ++note) notes += "4d4?4?4?|4?4?4?4?|";
  constexpr double kApart = 1920;  // ticks
  session.QueueRead(NoteFileBytes({{0, 0}}, 4, 4, notes));
  session.user.Type(IDC_TEMPO1, "240");
  session.user.Pick(IDC_INSTRUMENT1, 0);
  session.user.Pick(IDC_INSTRUMENT2, 10);  // "2. saz yok"
  session.user.Pick(IDC_USUL1, 1);         // "Kudüm yok"
  session.user.Type(IDC_VOLUME1, "100");
  session.user.Press(IDC_PLAY);
  int after = 0;
  constexpr double kNewSpeed = 200;
  session.user.Do([&](HeadlessWindowSystem&) {
    // Within the second note (ticks 1920 to 2160), so that it sounds across the change.
    ASSERT_TRUE(WaitFor([] { return GetSequencerProgress().tick >= 1980; }));
    session.dlg.m_practice.SetSpeed(kNewSpeed);
    after = GetSequencerProgress().tick;
    ASSERT_LT(after, 2100) << "the machine took a tenth of a second to change the speed";
    ASSERT_TRUE(WaitFor([] { return !GetSequencerProgress().playing; }));
  });
  session.user.Press(IDCANCEL);
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];
  const Wav wav = ReadWav(WavPath());
  ASSERT_TRUE(wav.ok);
  std::vector<long> onsets = Onsets(wav);
  ASSERT_EQ(onsets.size(), 5u) << "a note lost or played again: " << ::testing::PrintToString(onsets);
  // Where the level rises out of what is left of the note before depends on how much is left: the
  // notes after the second are placed where their sound is nearest its sound.
  for (size_t i = 2; i < onsets.size(); ++i) {
    long shift = 0;
    NearestDistance(wav, onsets[1], wav, onsets[i], kRate / 50, &shift);
    onsets[i] += shift;
  }
  // Frames a tick before the change and after it; where the change took hold, from the notes on
  // either side of it (ticks kApart and twice that).
  const double early = kSecondsPerQuarter * kRate / 240, late = early * 100 / kNewSpeed;
  EXPECT_NEAR(static_cast<double>(onsets[4] - onsets[2]) / 2, kApart * late, (kBlock + kRate / 1000.0) / 2)
      << "not the new speed";
  // Each note is a block late at most, which the tick found makes so much more.
  const double ticksOn = (onsets[2] - onsets[1] - kApart * late) / (early - late);
  const double heldAt = onsets[1] + ticksOn * early, found = kBlock * early / (early - late) + kRate / 1000.0;
  EXPECT_LE(heldAt, onsets[1] + (after - kApart) * early + 0.030 * kRate + found) << "the new speed sounds late";
  EXPECT_GT(ticksOn, 0) << "the new speed sounds before the note before the change";
  // No restart: the note then sounding is not cut.
  const long at = std::lround(heldAt);
  EXPECT_GT(PeakAt(wav, at), PeakAt(wav, at - kRate / 50) / 2) << "the note across the change was cut";
}

// The bytes the player plays with a count-in before tick 480 and a click: a melody track whose note
// ends and the next starts at 480, with a tempo and a volume there; a kudüm track of two cycles of
// 480 ticks (strokes 6 ticks after each beat, as the kudüm renderer writes them). Each event as
// "track tick status key", the tempo as "FF51".
std::vector<std::string> PlayedEvents(const std::string& file) {
  std::vector<std::string> events;
  const auto add = [&events](int track, long long tick, const std::string& what) {
    events.push_back(std::to_string(track) + " " + std::to_string(tick) + " " + what);
  };
  WalkMidiEvents(
      file,
      [&](int track, long long tick, int status, int first, int) {
        char what[16];
        std::snprintf(what, sizeof what, "%02X %d", status, first);
        add(track, tick, what);
      },
      [&](int track, long long tick, int type, const unsigned char*, unsigned) {
        if (type == 0x51) add(track, tick, "FF51");
      });
  return events;
}

std::string TwoTrackFile(const std::string& extra = "") {
  const auto track = [](const std::string& events) {
    const std::string body = events + Bytes({0x00, 0xFF, 0x2F, 0x00});
    const int length = static_cast<int>(body.size());
    return "MTrk" + Bytes({0, 0, length >> 8 & 0xFF, length & 0xFF}) + body;
  };
  // Deltas of 480 are 0x83 0x60, of 234 0x81 0x6A, of 240 0x81 0x70.
  const std::string melody = Bytes({0x00, 0x90, 60,   90, 0x83, 0x60, 0x80, 60, 0,   0x00, 0xFF, 0x51, 3,  7, 0xA1,
                                    0x20, 0x00, 0x90, 62, 90,   0x00, 0xB0, 7,  100, 0x83, 0x60, 0x80, 62, 0}) +
                             extra;
  std::string kudum;
  for (int key : {45, 47, 45, 45}) kudum += Bytes({0x06, 0x99, key, 89, 0x81, 0x6A, 0x89, key, 0x46});
  return "MThd" + Bytes({0, 0, 0, 6, 0, 1, 0, 2, 0, 240}) + track(melody) + track(kudum);
}

TEST(PlayedFile, MakesRoomForTheCountInAndAddsTheClick) {
  const std::vector<SequencerBeat> click = {{0, true}, {240, false}, {480, true}};
  // The melody: what is not a note's start stays at 480, before the count-in.
  const std::vector<std::string> piece = {"0 0 90 60",  "0 480 80 60", "0 480 FF51",
                                          "0 480 B0 7", "0 960 90 62", "0 1440 80 62"};
  const std::vector<std::string> kudumBefore = {"1 6 99 45", "1 240 89 45", "1 246 99 47", "1 480 89 47"};
  const std::vector<std::string> kudumAfter = {"1 966 99 45", "1 1200 89 45", "1 1206 99 45", "1 1440 89 45"};
  const auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const struct {
    const char* name;
    SequencerBeats beats;
    std::vector<std::string> played;
  } cases[] = {
      {"the click alone: the file's events where they were",
       {click, 0, 0, -1, {}},
       {"0 0 90 60",   "0 480 80 60", "0 480 FF51",  "0 480 90 62", "0 480 B0 7",  "0 960 80 62", "1 6 99 45",
        "1 240 89 45", "1 246 99 47", "1 480 89 47", "1 486 99 45", "1 720 89 45", "1 726 99 45", "1 960 89 45",
        "2 0 9F 75",   "2 24 8F 75",  "2 240 9F 75", "2 264 8F 75", "2 480 9F 75", "2 504 8F 75"}},
      {"a cycle of the kudüm from its first bar: a note ending at 480 and the tempo there stay before it",
       {click, 480, 480, 0, {}},
       joined({piece,
               kudumBefore,
               {"1 486 9D 45", "1 720 8D 45", "1 726 9D 47", "1 960 8D 47"},
               kudumAfter,
               {"2 0 9F 75", "2 24 8F 75", "2 240 9F 75", "2 264 8F 75", "2 960 9F 75", "2 984 8F 75"}})},
      {"a bar of clicks",
       {{}, 480, 480, -1, {{0, true}, {240, false}}},
       joined({piece, kudumBefore, kudumAfter, {"2 480 9E 75", "2 504 8E 75", "2 720 9E 75", "2 744 8E 75"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string played;
    ASSERT_TRUE(BuildPlayedFile(TwoTrackFile(), c.beats, &played));
    std::vector<std::string> events = PlayedEvents(played);
    // Within a track in the order played; the tracks one after the other.
    EXPECT_EQ(events, c.played);
  }
  // What the additions' channels would be taken for, or a message they could not be placed around,
  // leaves the file as it is.
  std::string played = "kept";
  for (const std::string& extra : {Bytes({0x00, 0x9F, 60, 90}), Bytes({0x00, 0xF0, 0x01, 0xF7})}) {
    EXPECT_FALSE(BuildPlayedFile(TwoTrackFile(extra), {click, 480, 480, 0, {}}, &played));
    EXPECT_EQ(played, "kept");
  }
}

TEST(PracticeOptions, FaultsAreSaidWithTheOption) {
  TempDir dir;
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|"));
  const struct {
    std::vector<std::string> options;
    std::string said;
  } cases[] = {
      {{"--from", "0"}, "--from 1 ya da daha büyük bir ölçü numarası alır, 0 değil"},
      {{"--from", "x"}, "--from 1 ya da daha büyük bir ölçü numarası alır, x değil"},
      {{"--from", "3", "--to", "2"}, "--to 3 ya da daha büyük bir ölçü numarası alır, 2 değil"},
      {{"--loop", "3-2"}, "--loop A-B ölçülerini (A, B'den sonra olmadan) ve N geçiş için xN alır, 3-2 değil"},
      {{"--loop", "2-3x0"}, "--loop A-B ölçülerini (A, B'den sonra olmadan) ve N geçiş için xN alır, 2-3x0 değil"},
      {{"--loop", "2"}, "--loop A-B ölçülerini (A, B'den sonra olmadan) ve N geçiş için xN alır, 2 değil"},
      {{"--loop", "1-2", "--from", "1"}, "--loop kendi ölçülerini çalar; ya onu ya da --from ile --to'yu verin"},
      {{"--speed-step", "5"}, "--speed-step hızı bir --loop'un her geçişinde değiştirir"},
      {{"--loop", "1-1x2", "--speed-step", "fast"}, "--speed-step 5 ya da -5 gibi tam sayı bir yüzde alır, fast değil"},
      {{"--speed", "24"}, "--speed yazılı tempoların yüzde 25 ile 200 arasını alır, 24 değil"},
      {{"--speed", "200.5"}, "--speed yazılı tempoların yüzde 25 ile 200 arasını alır, 200.5 değil"},
      {{"--speed", "1e2"}, "--speed yazılı tempoların yüzde 25 ile 200 arasını alır, 1e2 değil"},
      {{"--mute", "3"}, "--mute 1, 2 ya da kudum alır, 3 değil"},
      {{"--mute"}, "--mute bir değer ister"},
      {{"--click-volume", "101"}, "--click-volume 0 ile 100 arasında bir tam sayı alır, 101 değil"},
      {{"--click-volume", "-1"}, "--click-volume 0 ile 100 arasında bir tam sayı alır, -1 değil"},
      {{"--count-in=yes"}, "--count-in bir değer almaz"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"play", piece};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(arguments.back());
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "nuv-cli: " + c.said);
  }
  // render writes the file as written: the player's options are not its own.
  for (const char* option : {"--speed", "--click"}) {
    const CliResult render = RunCli({"render", piece, "-o", dir.Path() + "/out.mid", option, "150"});
    EXPECT_EQ(render.status, 2);
    EXPECT_EQ(render.err.substr(0, render.err.find('\n')), std::string("nuv-cli: bilinmeyen seçenek ") + option);
  }
}

// The status line's fields, as the terminal shows them after the time: none for the piece as written.
TEST(PracticeStatus, NamesWhatIsSetAndNothingElse) {
  const struct {
    PracticeSpan span;
    double speed;
    std::vector<PracticePart> muted;
    std::string shown;
    bool click = false, countIn = false;
    int clickVolume = kDefaultClickVolume;
  } cases[] = {
      {{}, 100, {}, ""},
      {{}, 87.5, {}, "hız %87.5"},
      {{2, 3, 3, 0}, 100, {}, "döngü 2-3 1/3"},
      {{2, 2, 0, 5}, 100, {}, "döngü 2-2 1/∞"},
      {{3, 0, 1, 0}, 100, {}, "ölçü 3-"},
      {{}, 150, {PracticePart::First, PracticePart::Kudum}, "hız %150  sessiz: 1. saz, kudüm"},
      {{}, 100, {}, "tık %80", true},
      {{}, 100, {}, "ön sayım", false, true},
      {{2, 3, 3, 0}, 100, {PracticePart::Kudum}, "döngü 2-3 1/3  sessiz: kudüm  tık %35  ön sayım", true, true, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    PracticePlayer practice;
    practice.SetSpan(c.span);
    practice.SetSpeed(c.speed);
    for (PracticePart part : c.muted) practice.SetMuted(part, true);
    practice.SetClickVolume(c.clickVolume);
    practice.SetClick(c.click);
    practice.SetCountIn(c.countIn);
    EXPECT_EQ(practice.StatusText(), c.shown);
  }
  SetSequencerSpeed(100);
  SetSequencerMutedChannels(0);
  SetSequencerClick(false, kDefaultClickVolume);
}

}  // namespace
