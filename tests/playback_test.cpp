// Playback for real: the file goes through FluidSynth's "file" audio driver into a WAV file, while
// the scripted user closes the stop dialog at once, after a while or when the piece is over; and
// through a PulseAudio server of the test's own, whose audio output is kept between presses. Also
// the sequencer's requests and failures, and the temporary file's life.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "app/PlayerDlg.h"
#include "platform/mci/Mci.h"
#include "platform/os/Settings.h"
#include "support/Cli.h"
#include "support/Midi.h"
#include "support/NuvTest.h"
#include "support/Played.h"
#include "support/PulseServer.h"

namespace {

constexpr const char* kCaption = "Nuv: Nota nuv";
constexpr const char* kNoDevice = "MIDI aygıtı açılamadı.\n";
constexpr const char* kStopCaption = "Bitince ya da önceden durdurmak için bas:";

// The piece: three quarter notes at metronome 120 on the piano and the violin, 1.5 seconds.
constexpr int kPieceMs = 1500;

// After a quarter's rest first when `rest`.
std::string ThreeQuarters(int channel, bool rest = false) {
  std::string events;
  for (int key : {60, 64, 67})
    events += (rest && key == 60 ? Bytes({0x81, 0x70}) : Bytes({0x00})) +
              Bytes({0x90 | channel, key, 110, 0x81, 0x70, 0x80 | channel, key, 0});  // 240 ticks
  return events;
}

void SetUpPiece(CNuvDlg& dlg, bool rest = false) {
  dlg.m_tempo1 = 120;
  dlg.m_volume1 = dlg.m_volume2 = dlg.m_kudumVolume = 100;
  dlg.m_score.note.meterNum = 3;
  dlg.m_score.note.meterDen = 4;
  dlg.m_identification.usuls[1].stageValue = -1;
  dlg.m_cmbInstrument1.SetCurSel(0);  // "Piyano (pes)"
  dlg.m_cmbInstrument2.SetCurSel(0);  // "Keman"
  dlg.m_cmbUsul1.ResetContent();
  dlg.m_cmbUsul1.AddString("Kudüm yok");
  dlg.m_cmbUsul1.SetCurSel(0);
  const std::string melody0 = ThreeQuarters(0, rest), melody1 = ThreeQuarters(1, rest);
  std::copy(melody0.begin(), melody0.end(), dlg.m_renderer.tracks.bytes[0]);
  std::copy(melody1.begin(), melody1.end(), dlg.m_renderer.tracks.bytes[1]);
  dlg.m_renderer.tracks.melodyLen = static_cast<int>(melody0.size());
  dlg.m_renderer.tracks.kudumLen = dlg.m_renderer.tracks.kudumLen2 = 0;
  dlg.UpdateData(FALSE);
}

// A MIDI file of our own, for the sequencer and PlayMidiFile on their own; after a quarter's rest
// with `rest`.
std::string SmallMidiFile(bool rest = false) {
  const std::string track = Bytes({0x00, 0xC0, 0x00}) + ThreeQuarters(0, rest) + Bytes({0x00, 0xFF, 0x2F, 0x00});
  const int length = static_cast<int>(track.size());
  return "MThd" + Bytes({0, 0, 0, 6, 0, 0, 0, 1, 0x00, 0xF0}) + "MTrk" + Bytes({0, 0, length >> 8, length & 0xFF}) +
         track;
}

// The scripted user at the stop dialog.
void CloseAfter(HeadlessWindowSystem& user, int ms) {
  user.Do([ms](HeadlessWindowSystem&) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
  user.Press(IDCANCEL);
}

// Waits for the end of the piece, at most `timeoutMs`, then presses "&Tamam"; `last` is the last
// progress seen while playing.
void CloseWhenOver(HeadlessWindowSystem& user, int timeoutMs, SequencerProgress* last, bool* over) {
  user.Do([=](HeadlessWindowSystem&) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    *over = false;
    while (std::chrono::steady_clock::now() < deadline) {
      const SequencerProgress progress = GetSequencerProgress();
      if (!progress.playing) {
        *over = true;
        break;
      }
      *last = progress;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  user.Press(IDCANCEL);
}

class Playback : public RealPlaybackTest {
 protected:
  // After two presses: no message, two stop dialogs, and the second piece sounded.
  void ExpectPlayedTwiceAndHeard() {
    EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];
    EXPECT_EQ(StopDialogs(), 2);
    const Wav wav = ReadWav(WavPath());
    ASSERT_TRUE(wav.ok);
    EXPECT_GT(wav.Peak(0, 0.6), 1000) << "silent";
  }
  // Queues the Play command's last step; what the user does at the stop dialog follows it.
  void QueuePlay(bool rest = false) {
    session.user.Do([this, rest](HeadlessWindowSystem&) {
      SetUpPiece(session.dlg, rest);
      session.dlg.WriteMidiFile();
    });
  }
};

TEST_F(Playback, StopDialogEndsThePlaybackAtOnceHoweverItIsClosed) {
  const struct {
    const char* name;
    void (*close)(HeadlessWindowSystem&);
  } cases[] = {
      {"&Tamam", [](HeadlessWindowSystem& user) { user.Press(IDCANCEL); }},
      {"Esc", [](HeadlessWindowSystem& user) { user.PressEscape(); }},
      {"Enter", [](HeadlessWindowSystem& user) { user.PressEnter(); }},
      {"close box", [](HeadlessWindowSystem& user) { user.CloseBox(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(WavPath().c_str());
    const long stopDialogs = StopDialogs();
    QueuePlay();
    session.user.Do([&](HeadlessWindowSystem& user) {
      HWND stop = user.TopWindow();
      EXPECT_EQ(stop->id, IDD_OK_DIALOG);
      EXPECT_EQ(stop->text, kStopCaption);
      ASSERT_NE(user.Control(IDCANCEL), nullptr);
      EXPECT_EQ(user.Control(IDCANCEL)->text, "&Tamam");
      EXPECT_FALSE(session.dlg.m_hWnd->enabled) << "the main dialog is usable during playback";
      EXPECT_TRUE(GetSequencerProgress().playing);
      EXPECT_EQ(m_tmp.Files().size(), 1u);
    });
    c.close(session.user);
    session.Run();
    EXPECT_EQ(StopDialogs(), stopDialogs + 1);
    EXPECT_TRUE(session.user.ScriptErrors().empty());
    EXPECT_TRUE(session.user.Messages().empty());
    EXPECT_FALSE(GetSequencerProgress().playing);
    EXPECT_TRUE(m_tmp.Files().empty()) << "the temporary file is left behind";
    const Wav wav = ReadWav(WavPath());
    ASSERT_TRUE(wav.ok) << "no WAV written";
    EXPECT_LT(wav.Seconds(), 0.8 * kPieceMs / 1000) << "the music went on after the dialog closed";
  }
}

TEST_F(Playback, StoppedAfterAWhileTheSoundLastsThatLong) {
  QueuePlay();
  CloseAfter(session.user, 700);
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_TRUE(m_tmp.Files().empty());
  const Wav wav = ReadWav(WavPath());
  ASSERT_TRUE(wav.ok);
  EXPECT_GT(wav.Seconds(), 0.6);
  EXPECT_LT(wav.Seconds(), 1.4);
  EXPECT_GT(wav.Peak(0, 0.6), 1000) << "silent";
}

TEST_F(Playback, WholePieceSoundsAndTheDialogWaitsForTheUser) {
  SequencerProgress last = {};
  bool over = false;
  QueuePlay();
  CloseWhenOver(session.user, 10000, &last, &over);
  session.Run();
  EXPECT_TRUE(over) << "still playing after 10 s";
  EXPECT_NEAR(last.totalMs, kPieceMs, 20);
  EXPECT_GT(last.elapsedMs, kPieceMs / 2);
  EXPECT_LE(last.elapsedMs, last.totalMs);
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_TRUE(m_tmp.Files().empty());
  const Wav wav = ReadWav(WavPath());
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_GT(wav.Seconds(), 0.95 * kPieceMs / 1000);
  EXPECT_LT(wav.Seconds(), kPieceMs / 1000.0 + 1.5);
  // Each of the three notes sounds.
  for (int note = 0; note < 3; ++note) {
    SCOPED_TRACE("note " + std::to_string(note + 1));
    EXPECT_GT(wav.Peak(note * 0.5 + 0.05, note * 0.5 + 0.45), 1000);
  }
}

// The piece's length is told at its own tempo from the first moment the player knows it, before
// the player has played the tempo that opens the file (it starts at 120 to the quarter), and through
// the tempo changes where the piece changes usul, before the player comes to them.
TEST_F(Playback, TheLengthIsTheTempoOfTheFileFromTheStart) {
  const struct {
    const char* name;
    UINT tempo1, tempo2;
    std::vector<UsulChange> changes;
    int ms;  // of the three quarters
  } cases[] = {
      {"TwiceAsFast", 240, 0, {}, kPieceMs / 2},
      {"SecondUsulTwiceAsFast", 120, 240, {{240, 2}}, 500 + 2 * 250},
      {"BackAndForth", 120, 240, {{240, 2}, {480, 1}}, 500 + 250 + 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session.user.Do([&](HeadlessWindowSystem&) {
      SetUpPiece(session.dlg);
      session.dlg.m_tempo1 = c.tempo1;
      session.dlg.m_tempo2 = c.tempo2;
      session.dlg.m_renderer.tracks.usulChanges = c.changes;
      session.dlg.UpdateData(FALSE);
      session.dlg.WriteMidiFile();
    });
    std::vector<int> totals;
    session.user.Do([&](HeadlessWindowSystem&) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      for (SequencerProgress progress; (progress = GetSequencerProgress()).playing || progress.totalMs == 0;) {
        if (progress.totalMs > 0 && (totals.empty() || totals.back() != progress.totalMs))
          totals.push_back(progress.totalMs);
        if (std::chrono::steady_clock::now() > deadline) break;
      }
    });
    session.user.Press(IDCANCEL);
    session.Run();
    EXPECT_TRUE(session.user.Messages().empty());
    ASSERT_FALSE(totals.empty());
    for (int total : totals) EXPECT_NEAR(total, c.ms, 20) << "the length at another tempo";
  }
}

// Closed at the end of the piece, the stop dialog ends the last notes' release with the playback:
// none of it sounds at the start of the next press, whose piece begins with a rest.
TEST_F(Playback, NotesRingingOutAtTheStopDoNotSoundIntoTheNextPress) {
  SequencerProgress last = {};
  bool over = false;
  QueuePlay();
  CloseWhenOver(session.user, 10000, &last, &over);
  session.user.Do([&](HeadlessWindowSystem&) { std::remove(WavPath().c_str()); });
  QueuePlay(true);
  CloseAfter(session.user, 800);
  session.Run();
  EXPECT_TRUE(over) << "still playing after 10 s";
  ExpectPlayedTwiceAndHeard();
  const Wav wav = ReadWav(WavPath());
  ASSERT_TRUE(wav.ok);
  EXPECT_LT(wav.Peak(0, 0.45), 30) << "the piece before sounds on at the start of the second press";
  EXPECT_GT(wav.Peak(0.5, 0.75), 1000) << "the second piece's first note is not heard";
}

// An export leaves nothing sounding for the next: exported again in the process, a piece that
// begins with a rest begins in silence, not with the last export's release and reverb.
TEST_F(Playback, ASecondExportBeginsWithNothingOfTheFirst) {
  const std::string midi = m_out.Write("own.mid", SmallMidiFile(true));
  const std::string wav = m_out.Path() + "/own.wav";
  for (const char* which : {"first", "second"}) {
    SCOPED_TRACE(which);
    ASSERT_EQ(RenderWavFile(midi.c_str(), wav.c_str()), 0u);
    const Wav read = ReadWav(wav);
    ASSERT_TRUE(read.ok);
    EXPECT_LT(read.Peak(0, 0.45), 30) << "sound before the first note";
    EXPECT_GT(read.Peak(0.5, 0.9), 1000) << "the first note is not heard";
  }
}

// Under its button the stop dialog shows how far the piece has got, from a timer of its own; at
// the end it shows the whole piece played and stays open until the user closes it.
TEST_F(Playback, StopDialogShowsTheProgressAndStaysOpenAfterTheEnd) {
  struct Seen {
    std::string time;
    int position, lower, upper;
  };
  std::vector<Seen> seen;
  const auto look = [&seen](HeadlessWindowSystem& user) {
    ASSERT_EQ(user.TopWindow()->id, IDD_OK_DIALOG) << "the stop dialog closed itself";
    HWND time = user.Control(IDC_PLAY_TIME), bar = user.Control(IDC_PLAY_PROGRESS);
    ASSERT_NE(time, nullptr);
    ASSERT_NE(bar, nullptr);
    seen.push_back({time->text, bar->position, bar->rangeLower, bar->rangeUpper});
  };
  // The dialog's timer fires when the script waits on its own clock; the music plays on the
  // machine's. Each look waits for the music to get somewhere first, then lets the timer come round.
  session.user.UseTestClock();
  const auto playedPast = [](int ms) {
    return [ms](HeadlessWindowSystem&) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (GetSequencerProgress().playing && GetSequencerProgress().elapsedMs <= ms &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
  };
  bool over = false;
  QueuePlay();
  session.user.Do(look);  // at once
  session.user.Do(playedPast(0));
  session.user.Wait(COkDlg::kProgressMs);
  session.user.Do(look);
  session.user.Do([&](HeadlessWindowSystem& user) { playedPast(seen.back().position)(user); });
  session.user.Wait(COkDlg::kProgressMs);
  session.user.Do(look);
  session.user.Do([&over](HeadlessWindowSystem&) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetSequencerProgress().playing && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    over = !GetSequencerProgress().playing;
  });
  session.user.Wait(COkDlg::kProgressMs);  // and once more after the end
  session.user.Do(look);
  session.user.Press(IDCANCEL);
  session.Run();
  EXPECT_TRUE(session.user.ScriptErrors().empty());
  ASSERT_TRUE(over) << "still playing after 10 s";
  ASSERT_EQ(seen.size(), 4u);
  // At once: what the dialog showed as it opened, the first moments of the piece at most (the
  // player may or may not have begun by then), and never more than a later look.
  EXPECT_EQ(seen[0].time.substr(0, 7), "0:00 / ") << seen[0].time;
  EXPECT_LE(seen[0].position, seen[1].position);
  for (size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE("look " + std::to_string(i));
    EXPECT_EQ(seen[i].lower, 0);
    EXPECT_NEAR(seen[i].upper, kPieceMs, 20) << "the bar's range is the piece's length";
    // The time and the bar tell the same.
    char time[32];
    FormatPlayTime(time, seen[i].position, seen[i].upper);
    EXPECT_EQ(seen[i].time, time);
  }
  EXPECT_EQ(seen[1].time.substr(4), " / 0:01") << seen[1].time;
  EXPECT_GT(seen[1].position, 0);
  if (seen[1].position < seen[1].upper) {
    EXPECT_GT(seen[2].position, seen[1].position) << "the bar does not move";
  }
  // Over, the whole piece shown, and the dialog still open.
  EXPECT_EQ(seen[3].time, "0:01 / 0:01");
  EXPECT_EQ(seen[3].position, seen[3].upper);
}

TEST(StopDialog, TimeIsMinutesAndSecondsOfElapsedAndTotal) {
  const struct {
    int elapsedMs, totalMs;
    const char* text;
  } cases[] = {
      {0, 0, "0:00 / 0:00"},           {12999, 41000, "0:12 / 0:41"},     {59999, 60000, "0:59 / 1:00"},
      {61000, 754000, "1:01 / 12:34"}, {754000, 754000, "12:34 / 12:34"},
  };
  for (const auto& c : cases) {
    char text[32];
    FormatPlayTime(text, c.elapsedMs, c.totalMs);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(Playback, SecondPlayUsesTheSoundFontLoadedByTheFirst) {
  const std::string copy = m_out.Write("copy.sf2", ReadFileBytes(kSoundFont));
  m_soundFont.Set(copy.c_str());
  QueuePlay();
  CloseAfter(session.user, 300);
  // The SoundFont file is gone before the second play: it can only sound from what was loaded.
  session.user.Do([&](HeadlessWindowSystem&) {
    std::remove(copy.c_str());
    std::remove(WavPath().c_str());
  });
  QueuePlay();
  CloseAfter(session.user, 700);
  session.Run();
  ExpectPlayedTwiceAndHeard();
  EXPECT_TRUE(m_tmp.Files().empty());
}

// A SoundFont written over between presses is loaded anew at the next one, not read for the samples
// of the file that was loaded: written over with what is no SoundFont, the press says so; another
// SoundFont put in its place plays.
TEST_F(Playback, ASoundFontWrittenOverIsLoadedAnewAtTheNextPress) {
  const std::string copy = m_out.Write("copy.sf2", ReadFileBytes(kSoundFont));
  m_soundFont.Set(copy.c_str());
  QueuePlay();
  CloseAfter(session.user, 300);
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << "no SoundFont";  // the same file
    std::remove(WavPath().c_str());
  });
  QueuePlay();
  session.user.Do([&](HeadlessWindowSystem& user) {
    const std::string says = kNoDevice + std::string("SoundFont yüklenemedi: \"") + copy + "\" (";
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text.substr(0, says.size()), says);
    EXPECT_EQ(StopDialogs(), 1) << "a stop dialog for music that does not play";
    user.ClearMessages();
    const std::string another = m_out.Write("another.sf2", ReadFileBytes(kSoundFont));
    ASSERT_EQ(std::rename(another.c_str(), copy.c_str()), 0);
  });
  QueuePlay();
  CloseAfter(session.user, 700);
  session.Run();
  ExpectPlayedTwiceAndHeard();
  EXPECT_TRUE(m_tmp.Files().empty());
}

// Made ready ahead of the press, the sequencer plays as it does without it, with the SoundFont of the
// settings; a SoundFont that is not there is left for the press to say so, as it always does.
TEST_F(Playback, PreparedAheadThePressPlaysOrSaysWhatFailed) {
  const struct {
    const char* name;
    const char* soundFont;
    bool waitForIt;  // pressed once the preparation is over, or at once
    bool sounds;
  } cases[] = {
      {"pressed at once", kSoundFont, false, true},
      {"pressed once ready", kSoundFont, true, true},
      {"missing SoundFont", "/nonexistent/none.sf2", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_soundFont.Set(c.soundFont);
    session.user.ClearMessages();
    std::remove(WavPath().c_str());
    PrepareSequencer();
    if (c.waitForIt) WaitForSequencerPreparation();
    QueuePlay();
    if (c.sounds) CloseAfter(session.user, 700);
    session.Run();
    if (c.sounds) {
      EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];
      const Wav wav = ReadWav(WavPath());
      ASSERT_TRUE(wav.ok);
      EXPECT_GT(wav.Peak(0, 0.6), 1000) << "silent";
    } else {
      ASSERT_EQ(session.user.Messages().size(), 1u);
      EXPECT_NE(session.user.Messages()[0].text.find("SoundFont yüklenemedi: \"/nonexistent/none.sf2\""),
                std::string::npos)
          << session.user.Messages()[0].text;
    }
  }
}

// What the process writes to its standard error while the object lives: FluidSynth's warnings.
class CapturedStderr {
 public:
  explicit CapturedStderr(const std::string& path) : m_path(path) {
    std::fflush(stderr);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file >= 0 && m_saved >= 0) dup2(file, 2);
    if (file >= 0) close(file);
  }
  ~CapturedStderr() { Restore(); }
  std::string Text() {
    Restore();
    return ReadFileBytes(m_path);
  }

 private:
  void Restore() {
    std::fflush(stderr);
    if (m_saved >= 0) dup2(m_saved, 2);
    if (m_saved >= 0) close(m_saved);
    m_saved = -1;
  }
  std::string m_path;
  int m_saved = dup(2);
};

// A press while the preparation runs has it load only the presets of its file; the rest follows from
// the file that was loaded, so that a piece with other instruments plays with them once the
// SoundFont is gone from its place, and a WAV export of it too. (FluidSynth warns when it stands
// another preset in for one it does not have.)
TEST_F(Playback, AfterAPressWhilePreparingOtherInstrumentsPlayFromTheFileLoaded) {
  const std::string copy = m_out.Write("copy.sf2", ReadFileBytes(kSoundFont));
  m_soundFont.Set(copy.c_str());
  CapturedStderr warnings(m_out.Path() + "/stderr.txt");
  PrepareSequencer();
  QueuePlay();
  CloseAfter(session.user, 300);
  session.user.Do([&](HeadlessWindowSystem&) {
    std::remove(copy.c_str());
    std::remove(WavPath().c_str());
    // Harp and flute, chosen by neither the first press nor the channels' start.
    session.dlg.m_cmbInstrument1.SetCurSel(7);
    session.dlg.m_cmbInstrument2.SetCurSel(4);
    session.dlg.WriteMidiFile();
  });
  CloseAfter(session.user, 700);
  session.Run();
  ExpectPlayedTwiceAndHeard();

  const std::string flute = m_out.Write(
      "flute.mid", "MThd" + Bytes({0, 0, 0, 6, 0, 0, 0, 1, 0x00, 0xF0}) + "MTrk" + Bytes({0, 0, 0, 15}) +
                       Bytes({0x00, 0xC0, 73, 0x00, 0x90, 72, 110, 0x83, 0x60, 0x80, 72, 0, 0x00, 0xFF, 0x2F, 0x00}));
  const std::string exported = m_out.Path() + "/flute.wav";
  ASSERT_EQ(RenderWavFile(flute.c_str(), exported.c_str()), 0u);
  const Wav flutes = ReadWav(exported);
  ASSERT_TRUE(flutes.ok);
  EXPECT_GT(flutes.Peak(0, 0.4), 1000) << "silent";
  const std::string said = warnings.Text();
  EXPECT_EQ(said.find("not found"), std::string::npos) << said;
}

// A press at once after the preparation began, through a driver that takes the synthesizer's sound
// from a callback (ALSA, PulseAudio): its output starts while the SoundFont still loads, and the
// press plays, or says what failed, as a press once the preparation is over does. Each case is a
// test of its own: a process prepares once, and only its first press comes while it runs.
struct AheadCase {
  const char* name;
  const char* driver;
  const char* soundFont;
  const char* says;  // the message's line after "MIDI aygıtı açılamadı.", up to FluidSynth's reason; null: it plays
};

class PressWhilePreparing : public Playback, public ::testing::WithParamInterface<AheadCase> {
 protected:
  // ALSA's null device takes the sound as fast as it comes and throws it away; a PulseAudio server
  // that is not there.
  const std::string m_alsaConfig = m_out.Write("asound.conf", "pcm.!default { type null }\n");
  ScopedEnv m_alsa{"ALSA_CONFIG_PATH", m_alsaConfig.c_str()};
  ScopedEnv m_pulse{"PULSE_SERVER", ("unix:" + m_out.Path() + "/no-server").c_str()};
};

TEST_P(PressWhilePreparing, PlaysOrSaysWhatFailed) {
  const AheadCase& c = GetParam();
  m_driver.Set(c.driver);
  m_soundFont.Set(c.soundFont);
  PrepareSequencer();
  QueuePlay();
  // The player goes on as the synthesizer renders: once it stops, its tick tells how far it got.
  SequencerProgress end = {};
  if (!c.says) {
    session.user.Do([&](HeadlessWindowSystem&) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20 * kPieceMs);
      while ((end = GetSequencerProgress()).playing && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    session.user.Press(IDCANCEL);
  }
  session.Run();
  if (!c.says) {
    EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];
    EXPECT_FALSE(end.playing) << "still playing after " << 20 * kPieceMs << " ms";
    EXPECT_GT(end.totalTicks, 0);
    EXPECT_EQ(end.tick, end.totalTicks) << "the piece did not play to its end";
    EXPECT_EQ(end.failure, OutputFailure::None);
  } else {
    ASSERT_EQ(session.user.Messages().size(), 1u);
    const std::string& text = session.user.Messages()[0].text;
    EXPECT_EQ(text.substr(0, std::strlen(kNoDevice) + std::strlen(c.says)), kNoDevice + std::string(c.says)) << text;
    EXPECT_EQ(text.substr(text.size() - 2), ")\n") << "no reason given: " << text;
  }
  EXPECT_EQ(StopDialogs(), c.says ? 0 : 1);
  EXPECT_FALSE(GetSequencerProgress().playing);
  EXPECT_TRUE(m_tmp.Files().empty()) << "the temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, PressWhilePreparing,
    ::testing::Values(AheadCase{"AlsaNullDevice", "alsa", kSoundFont, nullptr},
                      AheadCase{"NoSoundServer", "pulseaudio", kSoundFont, "Ses çıkışı açılamadı: \"pulseaudio\" ("},
                      AheadCase{"MissingSoundFontBeforeNoServer", "pulseaudio", "/nonexistent/none.sf2",
                                "SoundFont yüklenemedi: \"/nonexistent/none.sf2\" ("}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return std::string(info.param.name); });

// The null sink's monitor as parec records it: the frames come in at the sink's pace, and each is
// loud (a sample above -60 dBFS) or silent. The frames counted are the test's clock.
class Monitor {
 public:
  static constexpr long kFramesPerSecond = PulseServer::kRate;
  ~Monitor() { Stop(); }
  bool Start() {
    Stop();
    m_frames = 0;
    m_lastLoud = -1;
    m_quiet = 0;
    m_pipe = RecordMonitor(&m_pid);
    if (m_pipe < 0) return false;
    m_thread = std::thread([this] { Record(); });
    return WaitFor([this] { return m_frames > 0; });
  }
  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
    if (m_thread.joinable()) m_thread.join();  // the pipe ended with parec
    if (m_pipe >= 0) close(m_pipe);
    m_pipe = -1;
  }
  long Frames() const { return m_frames; }
  long LastLoud() const { return m_lastLoud; }  // the last loud frame, -1 for none yet
  // The first loud frame from `frame` on, once it has come.
  void Mark(long frame) {
    m_mark = std::numeric_limits<long>::max();  // no frame found before it is reset
    m_firstLoud = -1;
    m_mark = frame;
  }
  long FirstLoud() const { return m_firstLoud; }
  bool WaitFrames(long frames) const {
    return WaitFor([this, frames] { return m_frames >= frames; });
  }
  bool WaitQuiet(long frames) const {
    return WaitFor([this, frames] { return m_quiet >= frames; });
  }
  bool WaitLoudFrom(long frame) const {
    return WaitFor([this, frame] { return m_lastLoud >= frame; });
  }
  bool WaitMarkedLoud() const {
    return WaitFor([this] { return m_firstLoud >= 0; });
  }

 private:
  void Record() {
    constexpr size_t kFrameBytes = 2 * PulseServer::kChannels;
    unsigned char buffer[4096];
    size_t kept = 0;  // bytes of a frame cut at the end of the last read
    for (;;) {
      const ssize_t got = read(m_pipe, buffer + kept, sizeof buffer - kept);
      if (got <= 0) break;
      const size_t bytes = kept + static_cast<size_t>(got), frames = bytes / kFrameBytes;
      long lastLoud = m_lastLoud, quiet = m_quiet;
      for (size_t frame = 0; frame < frames; ++frame) {
        bool loud = false;
        for (size_t at = frame * kFrameBytes; at < (frame + 1) * kFrameBytes; at += 2) {
          int16_t sample = 0;
          std::memcpy(&sample, buffer + at, 2);
          loud = loud || sample > 32 || sample < -32;
        }
        if (loud) lastLoud = m_frames + static_cast<long>(frame);
        if (loud && m_firstLoud < 0 && lastLoud >= m_mark) m_firstLoud = lastLoud;
        quiet = loud ? 0 : quiet + 1;
      }
      m_lastLoud = lastLoud;
      m_quiet = quiet;
      m_frames += static_cast<long>(frames);
      kept = bytes - frames * kFrameBytes;
      std::memmove(buffer, buffer + frames * kFrameBytes, kept);
    }
  }

  pid_t m_pid = -1;
  int m_pipe = -1;
  std::thread m_thread;
  std::atomic<long> m_frames{0}, m_lastLoud{-1}, m_quiet{0}, m_mark{0}, m_firstLoud{-1};
};

// Through a PulseAudio server of the test's own: the audio output of a press stays open after it,
// silent, and the next press plays through it. Its idle time is longer than any test, unless a
// test says otherwise.
class KeptOutput : public Playback {
 protected:
  static constexpr int kLongIdleMs = 3600 * 1000;
  // Once the stop dialog has closed, what is still in the sound server's buffers may come out:
  // the stream's and the sink's latency, a few ms; a fifth of a second is more than enough.
  static constexpr long kTailFrames = Monitor::kFramesPerSecond / 5;

  void SetUp() override {
    ASSERT_TRUE(m_server.Start()) << "no PulseAudio server came up (pulseaudio installed?)";
    ASSERT_TRUE(m_monitor.Start()) << "parec did not record the null sink's monitor";
    m_driver.Set("pulseaudio");
    SetSequencerIdleClose(kLongIdleMs);
  }
  void TearDown() override {
    CloseSequencerOutput();
    SetSequencerIdleClose(-1);
    m_monitor.Stop();
    m_server.Stop();
  }

  // What one press did, seen from the test.
  struct Press {
    int startedBefore = 0;  // audio drivers started in the run before the press
    long from = 0;          // the monitor's frames at the press
    bool heard = false;     // a loud frame came after it
    long firstLoud = -1;    // the monitor's first loud frame after it
    long closedAt = 0;      // the monitor's frames once the stop dialog had closed
    SequencerOutputState after = {};
  };

  // Queues a press of the piece (after a quarter's rest, with `rest`) once the sink has been silent
  // a tenth of a second; `listen` runs while the stop dialog is open once the piece was heard (or
  // was not), then the user closes it.
  void QueuePressHeard(Press* press, bool rest = false, const std::function<void(HeadlessWindowSystem&)>& listen = {}) {
    session.user.Do([this, press](HeadlessWindowSystem&) {
      EXPECT_TRUE(m_monitor.WaitQuiet(Monitor::kFramesPerSecond / 10)) << "the sink is not silent before the press";
      press->startedBefore = GetSequencerOutputState().driversStarted;
      press->from = m_monitor.Frames();
      m_monitor.Mark(press->from);
    });
    QueuePlay(rest);
    session.user.Do([this, press, listen](HeadlessWindowSystem& user) {
      ASSERT_EQ(user.TopWindow()->id, IDD_OK_DIALOG) << "it did not play";
      press->heard = m_monitor.WaitMarkedLoud();
      press->firstLoud = m_monitor.FirstLoud();
      if (listen) listen(user);
    });
    session.user.Press(IDCANCEL);
    session.user.Do([this, press](HeadlessWindowSystem&) {
      press->closedAt = m_monitor.Frames();
      press->after = GetSequencerOutputState();
    });
  }

  ScopedEnv m_pulse{"PULSE_SERVER", nullptr};  // as it was, after the server
  PulseServer m_server{m_out.Path() + "/pulse"};
  Monitor m_monitor;
};

// The watch's clock, which the test moves on.
std::atomic<long long> g_watchNow{0};

// The sound server stops answering in the middle of the piece: once its driver has asked for no
// sound for kStuckMs on the watch's clock, the stop dialog closes with the message that names the
// device and says why; the close does not wait on the driver stuck in its write, nor is that output
// kept for the next press.
TEST_F(KeptOutput, AServerThatStopsAnsweringEndsThePieceNamingTheDevice) {
  SetSequencerClock([] { return g_watchNow.load(); });
  session.user.UseTestClock();
  bool heard = false, stuck = false;
  long from = 0;
  session.user.Do([&](HeadlessWindowSystem&) { from = m_monitor.Frames(); });
  QueuePlay();
  session.user.Do([&](HeadlessWindowSystem& user) {
    ASSERT_EQ(user.TopWindow()->id, IDD_OK_DIALOG) << "it did not play";
    heard = m_monitor.WaitLoudFrom(from);
    EXPECT_EQ(GetSequencerProgress().failure, OutputFailure::None) << "stuck while the clock stood";
    m_server.Pause();
    // Its buffers fill, and the driver's thread then waits in its write.
    stuck = WaitFor([] {
      g_watchNow += kStuckMs;
      return GetSequencerProgress().failure == OutputFailure::Stuck;
    });
  });
  session.user.Wait(COkDlg::kProgressMs);  // the dialog's timer comes round
  session.Run();
  SetSequencerClock(nullptr);
  EXPECT_TRUE(heard);
  EXPECT_TRUE(stuck);
  EXPECT_EQ(StopDialogs(), 1);
  ASSERT_EQ(session.user.Messages().size(), 1u);
  EXPECT_EQ(session.user.Messages()[0].text,
            "MIDI aygıtı açılamadı.\nSes çıkışı açılamadı: \"pulseaudio\" (aygıt 2 saniyedir ses almıyor)\n");
  EXPECT_FALSE(GetSequencerOutputState().kept);
  m_server.Resume();
}

// The second press plays through the output the first opened, to the piece's end as the first
// would; between the two the output stays open and silent: a stopped piece does not go on sounding,
// nor do its last notes ring on, then or at the next press (whose piece begins with a rest).
TEST_F(KeptOutput, LaterPressPlaysThroughTheOutputOfThePressBeforeSilentBetween) {
  Press first, second;
  long lastLoudBetween = -1;
  SequencerProgress end = {};
  bool dialogStayed = false;
  QueuePressHeard(&first);
  session.user.Do([&](HeadlessWindowSystem&) {
    EXPECT_TRUE(m_monitor.WaitFrames(first.closedAt + Monitor::kFramesPerSecond));
    lastLoudBetween = m_monitor.LastLoud();
  });
  QueuePressHeard(&second, true, [&](HeadlessWindowSystem& user) {
    EXPECT_TRUE(WaitFor([&] { return !(end = GetSequencerProgress()).playing; })) << "the piece never ended";
    dialogStayed = user.TopWindow()->id == IDD_OK_DIALOG;
  });
  session.Run();
  EXPECT_TRUE(session.user.ScriptErrors().empty());
  EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];
  EXPECT_EQ(StopDialogs(), 2);
  EXPECT_TRUE(first.heard) << "the first press was not heard";
  EXPECT_TRUE(second.heard) << "the second press was not heard";
  EXPECT_EQ(first.after.driversStarted, first.startedBefore + 1);
  EXPECT_TRUE(first.after.kept) << "the first press's output was closed";
  EXPECT_EQ(second.after.driversStarted, second.startedBefore) << "the second press started an output of its own";
  EXPECT_TRUE(second.after.kept);
  EXPECT_FALSE(second.after.keptFailed);
  EXPECT_LT(lastLoudBetween, first.closedAt + kTailFrames)
      << "sound " << (lastLoudBetween - first.closedAt) * 1000 / Monitor::kFramesPerSecond
      << " ms after the stop dialog closed";
  // Its first note comes half a second after the press; the output's latency is a few ms.
  EXPECT_GT(second.firstLoud - second.from, Monitor::kFramesPerSecond * 4 / 10)
      << "sound " << (second.firstLoud - second.from) * 1000 / Monitor::kFramesPerSecond
      << " ms after the second press, before its first note";
  EXPECT_GT(end.totalTicks, 0);
  EXPECT_EQ(end.tick, end.totalTicks) << "the piece did not play to its end";
  EXPECT_EQ(end.failure, OutputFailure::None);
  EXPECT_TRUE(dialogStayed) << "the stop dialog closed itself at the end";
  EXPECT_TRUE(m_tmp.Files().empty()) << "the temporary file is left behind";
}

// One user, press after press, each after a change: the output is played through again while its
// settings stay; another driver, an idle time gone by, or a sound server that went away closes it,
// and the press opens another (once: with no server to be had, it says so as a first press does).
TEST_F(KeptOutput, ClosedWhenTheDriverChangesItIdlesOrItsServerGoes) {
  // The server ends; its clients still look for it where it was, and find nothing there.
  const auto serverGone = [this] {
    const std::string server = std::getenv("PULSE_SERVER");
    m_monitor.Stop();
    m_server.Stop();
    setenv("PULSE_SERVER", server.c_str(), 1);
    EXPECT_TRUE(WaitFor([] { return GetSequencerOutputState().keptFailed; }))
        << "the kept output did not notice the server going";
  };
  const struct {
    const char* name;
    std::function<void()> change;  // before the press
    bool file;                     // through the file driver, heard in its file; else on the monitor
    int started;                   // audio drivers the press started
    bool kept;                     // an output is kept after the press (waited for, when not)
    const char* says;              // the message's line after "MIDI aygıtı açılamadı.", up to FluidSynth's reason
  } cases[] = {
      {"first press", {}, false, 1, true, nullptr},
      {"nothing changed", {}, false, 0, true, nullptr},
      {"the file driver", [this] { m_driver.Set("file"); }, true, 1, false, nullptr},
      {"PulseAudio again", [this] { m_driver.Set("pulseaudio"); }, false, 1, true, nullptr},
      {"idle for its idle time",
       [] {
         SetSequencerIdleClose(0);
         EXPECT_TRUE(WaitFor([] { return !GetSequencerOutputState().kept; })) << "not closed when idle";
       },
       false, 1, false, nullptr},
      {"a long idle time again", [] { SetSequencerIdleClose(kLongIdleMs); }, false, 1, true, nullptr},
      {"the server restarted between presses",
       [&] {
         serverGone();
         ASSERT_TRUE(m_server.Start());
         ASSERT_TRUE(m_monitor.Start());
       },
       false, 1, true, nullptr},
      {"the server gone between presses", serverGone, false, 0, false, "Ses çıkışı açılamadı: \"pulseaudio\" ("},
  };
  std::vector<Press> presses(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    Press* press = &presses[i];
    session.user.Do([&, press](HeadlessWindowSystem& user) {
      user.ClearMessages();
      std::remove(WavPath().c_str());
      if (c.change) c.change();
      press->startedBefore = GetSequencerOutputState().driversStarted;
    });
    if (c.says) {
      QueuePlay();
    } else {
      // The file driver is heard in its file; PulseAudio on the monitor.
      session.user.Do([this, press](HeadlessWindowSystem&) { press->from = m_monitor.Frames(); });
      QueuePlay();
      session.user.Do([&, press](HeadlessWindowSystem& user) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(user.TopWindow()->id, IDD_OK_DIALOG) << "it did not play";
        // The file driver's WAV file is whole once closed: it is played past its first notes first.
        press->heard = c.file ? WaitFor([] { return GetSequencerProgress().elapsedMs >= 300; })
                              : m_monitor.WaitLoudFrom(press->from);
      });
      session.user.Press(IDCANCEL);
    }
    session.user.Do([&, press](HeadlessWindowSystem& user) {
      SCOPED_TRACE(c.name);
      if (!c.kept) {
        EXPECT_TRUE(WaitFor([] { return !GetSequencerOutputState().kept; }));
      }
      const SequencerOutputState after = GetSequencerOutputState();
      EXPECT_EQ(after.driversStarted - press->startedBefore, c.started);
      EXPECT_EQ(after.kept, c.kept);
      if (c.says) {
        ASSERT_EQ(user.Messages().size(), 1u);
        const std::string& text = user.Messages()[0].text;
        EXPECT_EQ(text.substr(0, std::strlen(kNoDevice) + std::strlen(c.says)), kNoDevice + std::string(c.says))
            << text;
      } else {
        EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
        EXPECT_TRUE(press->heard) << "not heard";
        if (c.file) {
          EXPECT_GT(ReadWav(WavPath()).Peak(0, 0.3), 1000) << "silent";
        }
      }
      EXPECT_TRUE(m_tmp.Files().empty()) << "the temporary file is left behind";
    });
  }
  session.Run();
  EXPECT_TRUE(session.user.ScriptErrors().empty());
}

TEST_F(Playback, DefaultSoundFontPlays) {
  m_soundFont.Set(nullptr);
  QueuePlay();
  CloseAfter(session.user, 700);
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty());
  const Wav wav = ReadWav(WavPath());
  ASSERT_TRUE(wav.ok);
  EXPECT_GT(wav.Peak(0, 0.6), 1000) << "silent";
}

TEST_F(Playback, DeviceThatCannotBeOpenedIsReportedAndLeavesNoFile) {
  const struct {
    const char* name;
    const char* soundFont;
    const char* driver;
    const char* gain;
    MCIERROR error;
    std::string says;                 // which device, after the message's first line, and why
    const char* audioFile = nullptr;  // the file driver's, when not the fixture's
  } cases[] = {
      {"missing SoundFont", "/nonexistent/none.sf2", "file", nullptr, MCIERR_NO_SOUNDFONT,
       "SoundFont yüklenemedi: \"/nonexistent/none.sf2\" ("},
      {"no such audio driver", kSoundFont, "no-such-driver", nullptr, MCIERR_NO_AUDIO_OUTPUT,
       "Ses çıkışı açılamadı: \"no-such-driver\" ("},
      {"sound file in a folder that is not there", kSoundFont, "file", nullptr, MCIERR_NO_AUDIO_OUTPUT,
       "Ses çıkışı açılamadı: \"file\" (", "/nonexistent/sound.wav"},
      {"gain above its range", kSoundFont, "file", "12", MCIERR_OUTOFRANGE,
       "NUV_GAIN 0 ile 10 arasında bir sayı değil: \"12\"\n"},
      {"gain that is no number", kSoundFont, "file", "loud", MCIERR_OUTOFRANGE,
       "NUV_GAIN 0 ile 10 arasında bir sayı değil: \"loud\"\n"},
  };
  ScopedEnv gain("NUV_GAIN", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_soundFont.Set(c.soundFont);
    m_driver.Set(c.driver);
    m_file.Set(c.audioFile ? c.audioFile : WavPath().c_str());
    gain.Set(c.gain);
    session.user.ClearMessages();
    std::remove(WavPath().c_str());
    const long stopDialogs = StopDialogs();
    int result = 0;
    std::string own;
    session.user.Do([&](HeadlessWindowSystem&) {
      SetUpPiece(session.dlg);
      session.dlg.WriteMidiFile();
      // And PlayMidiFile on its own, for its result.
      own = m_out.Write("own.mid", SmallMidiFile());
      result = session.dlg.PlayMidiFile(own.c_str());
    });
    session.Run();
    ASSERT_EQ(session.user.Messages().size(), 2u);
    for (const ShownMessage& message : session.user.Messages()) {
      EXPECT_EQ(message.caption, kCaption);
      // FluidSynth's reason, in parentheses, ends the line; a gain has none.
      if (c.says.back() == '(') {
        EXPECT_EQ(message.text.substr(0, std::strlen(kNoDevice) + c.says.size()), kNoDevice + c.says);
        EXPECT_EQ(message.text.substr(message.text.size() - 2), ")\n") << message.text;
      } else {
        EXPECT_EQ(message.text, kNoDevice + c.says);
      }
      EXPECT_EQ(message.type, MB_ICONERROR);
    }
    EXPECT_EQ(result, static_cast<int>(c.error));
    EXPECT_EQ(StopDialogs(), stopDialogs);
    EXPECT_TRUE(m_tmp.Files().empty()) << "the temporary file is left behind";
    EXPECT_NE(access(own.c_str(), F_OK), 0) << "the file is left behind";
    EXPECT_FALSE(ReadWav(WavPath()).ok);
  }
}

// The user's settings for one test, in memory.
class RememberedSettings {
 public:
  RememberedSettings() : m_previous(SetSettings(&m_settings)) {}
  ~RememberedSettings() { SetSettings(m_previous); }
  std::string Value(const char* key) const { return m_settings.Value(key); }

 private:
  MemorySettings m_settings;
  SettingsStore* m_previous;
};

// Chosen in the window menu, the SoundFont and the sound output are remembered and played with; the
// environment's settings, when set, go before them.
TEST_F(Playback, TheWindowMenusSoundSettingsAreRememberedAndTheEnvironmentWins) {
  RememberedSettings remembered;
  m_soundFont.Set(nullptr);
  m_driver.Set(nullptr);
  session.user.ChooseSystemMenu(IDM_SOUNDFONT);
  session.user.AnswerFile("/nonexistent/remembered.sf2");
  session.user.Do([](HeadlessWindowSystem& user) {
    ASSERT_FALSE(user.FileDialogs().empty());
    EXPECT_EQ(user.FileDialogs().back().filter, "SoundFont (*.sf2;*.sf3)|*.sf2;*.sf3||");
  });
  const std::vector<std::string> drivers = ListAudioDrivers();
  const int file = static_cast<int>(std::find(drivers.begin(), drivers.end(), "file") - drivers.begin());
  ASSERT_LT(file, static_cast<int>(drivers.size())) << "no file driver";
  session.user.ChooseSystemMenu(IDM_AUDIO_OUTPUT);
  session.user.Do([&](HeadlessWindowSystem& user) {
    ASSERT_EQ(user.TopWindow()->id, IDD_AUDIO_DIALOG);
    const std::vector<std::string> listed = Entries(user, IDC_AUDIO_DRIVER);
    ASSERT_EQ(listed.size(), drivers.size());
    // FluidSynth's own choice first, and selected while nothing is remembered.
    EXPECT_EQ(listed[0], drivers[0] + " (varsayılan)");
    EXPECT_EQ(user.Control(IDC_AUDIO_DRIVER)->curSel, 0);
    EXPECT_EQ(Text(user, IDC_AUDIO_NOTE), "");
  });
  session.user.Pick(IDC_AUDIO_DRIVER, file);
  session.user.Press(IDOK);
  session.user.Do([&](HeadlessWindowSystem&) {
    EXPECT_EQ(remembered.Value(kAudioDriverSetting), "file");
    EXPECT_EQ(remembered.Value(kSoundFontSetting), "/nonexistent/remembered.sf2");
  });
  // The remembered SoundFont is the one that fails to load.
  QueuePlay();
  session.user.Do([&](HeadlessWindowSystem& user) {
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_NE(user.Messages()[0].text.find("\"/nonexistent/remembered.sf2\""), std::string::npos)
        << user.Messages()[0].text;
    user.ClearMessages();
    m_soundFont.Set(kSoundFont);  // the environment's, before the remembered one
  });
  // Now it plays, through the remembered driver: the file driver writes the sound.
  QueuePlay();
  session.user.Press(IDCANCEL);
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_TRUE(user.Messages().empty());
    EXPECT_TRUE(ReadWav(WavPath()).ok) << "the remembered file driver did not play";
    m_driver.Set("no-such-driver");  // the environment's, before the remembered one
  });
  session.user.ChooseSystemMenu(IDM_AUDIO_OUTPUT);
  session.user.Do([&](HeadlessWindowSystem& user) {
    // The remembered entry is the current one, and the dialog tells whose setting goes first.
    EXPECT_EQ(Text(user, IDC_AUDIO_DRIVER).substr(0, 4), "file");
    EXPECT_EQ(Text(user, IDC_AUDIO_NOTE), "NUV_AUDIO_DRIVER=no-such-driver bunun yerine geçer.");
  });
  session.user.PressEscape();
  QueuePlay();
  session.user.Do([&](HeadlessWindowSystem& user) {
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_NE(user.Messages()[0].text.find("\"no-such-driver\""), std::string::npos) << user.Messages()[0].text;
  });
  session.Run();
  EXPECT_TRUE(session.user.ScriptErrors().empty());
  // Back to FluidSynth's own choice: nothing is remembered for it.
  DialogSession again;
  again.user.ChooseSystemMenu(IDM_AUDIO_OUTPUT);
  again.user.Pick(IDC_AUDIO_DRIVER, 0);
  again.user.Press(IDOK);
  again.Run();
  EXPECT_EQ(remembered.Value(kAudioDriverSetting), "");
}

TEST_F(Playback, PlayMidiFileReturnsZeroAndRemovesTheFile) {
  const std::string own = m_out.Write("own.mid", SmallMidiFile());
  int result = -1;
  session.user.Do([&](HeadlessWindowSystem&) { result = session.dlg.PlayMidiFile(own.c_str()); });
  CloseAfter(session.user, 200);
  session.Run();
  EXPECT_EQ(result, 0);
  EXPECT_NE(access(own.c_str(), F_OK), 0);
  EXPECT_TRUE(session.user.Messages().empty());
}

// The sequencer's answers to requests the program never makes wrong: each fails with its own code,
// and a failed request leaves the device as it was and starts no audio output.
TEST_F(Playback, RequestsAreCheckedAndAnsweredWithErrorCodes) {
  const std::string midi = m_out.Write("piece.mid", SmallMidiFile());
  const std::string text = m_out.Write("text.mid", "not a MIDI file");

  const auto open = [](const char* type, const std::string& element, DWORD_PTR flags, MCIDEVICEID* id) {
    MCI_OPEN_PARMS block = {};
    block.lpstrDeviceType = type;
    block.lpstrElementName = element.c_str();
    const MCIERROR error = mciSendCommand(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&block));
    if (id) *id = block.wDeviceID;
    return error;
  };
  const auto status = [](MCIDEVICEID id, DWORD item) {
    MCI_STATUS_PARMS block = {};
    block.dwItem = item;
    return mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&block));
  };
  constexpr DWORD_PTR kOpenFlags = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT;

  const int driversBefore = GetSequencerOutputState().driversStarted;
  EXPECT_EQ(open("cdaudio", midi, kOpenFlags, nullptr), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(open("sequencer", midi, MCI_OPEN_TYPE, nullptr), MCIERR_MISSING_PARAMETER);
  EXPECT_EQ(open("sequencer", m_out.Path() + "/missing.mid", kOpenFlags, nullptr), MCIERR_FILE_NOT_FOUND);
  EXPECT_EQ(open("sequencer", text, kOpenFlags, nullptr), MCIERR_INVALID_FILE);
  EXPECT_EQ(GetSequencerOutputState().driversStarted, driversBefore) << "a failed open started an output";
  EXPECT_EQ(status(1, MCI_SEQ_STATUS_PORT), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(mciSendCommand(0, 0x0999, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);

  MCIDEVICEID id = 0;
  ASSERT_EQ(open("Sequencer", midi, kOpenFlags, &id), 0u);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(open("sequencer", midi, kOpenFlags, nullptr), MCIERR_DEVICE_OPEN);
  EXPECT_EQ(status(id, 0x0004), MCIERR_UNSUPPORTED_FUNCTION);
  EXPECT_EQ(status(id + 1, MCI_SEQ_STATUS_PORT), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(status(id, MCI_SEQ_STATUS_PORT), 0u);
  EXPECT_FALSE(GetSequencerProgress().playing) << "an open alone plays nothing";
  MCI_PLAY_PARMS play = {};
  EXPECT_EQ(mciSendCommand(id, MCI_PLAY, MCI_NOTIFY, 0), MCIERR_MISSING_PARAMETER);
  EXPECT_EQ(mciSendCommand(id, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)), 0u);
  EXPECT_TRUE(GetSequencerProgress().playing);
  EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), 0u);
  EXPECT_FALSE(GetSequencerProgress().playing);
  EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(status(id, MCI_SEQ_STATUS_PORT), MCIERR_INVALID_DEVICE_ID);
}

// The outputs that play nothing: a file output gets exactly the file the sequencer would have
// played, through the same temporary file; a memory output keeps the same bytes with no file at
// all, and the bytes of a file handed to it, which is removed. Neither loads the synthesizer's
// library; a file output that can't be written says so, as a device that fails, and opens no stop
// dialog.
TEST(PlayOutputs, FileAndMemoryTakeTheFileThatWouldHaveBeenPlayed) {
  DialogSession session;  // its folder is not in $TMPDIR
  TempDir tmp, out;
  ScopedEnv tmpDir("TMPDIR", tmp.Path().c_str());
  const bool loadedBefore = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_NOLOAD) != nullptr;
  const std::string written = out.Path() + "/played.mid";
  std::vector<std::string> duringFile, duringMemory;
  std::vector<unsigned char> kept;
  const auto press = [&](PlayOutput output, std::vector<std::string>* during) {
    session.user.Do([&session, output](HeadlessWindowSystem&) {
      session.dlg.m_playOutput = output;
      SetUpPiece(session.dlg);
      session.dlg.WriteMidiFile();
    });
    session.user.Do([&tmp, during](HeadlessWindowSystem& user) {
      EXPECT_EQ(user.TopWindow()->id, IDD_OK_DIALOG);
      *during = tmp.Files();
    });
    session.user.Press(IDCANCEL);
  };
  press(PlayOutput::File(written), &duringFile);
  press(PlayOutput::Memory(), &duringMemory);
  std::vector<unsigned char> pressed;
  session.user.Do([&](HeadlessWindowSystem&) { pressed = session.dlg.m_playOutput.Bytes(); });
  // A file of its own handed to a memory output: its bytes kept, the file removed.
  std::string own;
  int ownResult = -1;
  session.user.Do([&](HeadlessWindowSystem&) {
    own = out.Write("own.mid", SmallMidiFile());
    ownResult = session.dlg.PlayMidiFile(own.c_str());
    kept = session.dlg.m_playOutput.Bytes();
  });
  session.user.Press(IDCANCEL);
  session.user.Do([&](HeadlessWindowSystem&) {
    session.dlg.m_playOutput = PlayOutput::File(out.Path() + "/missing/played.mid");
    SetUpPiece(session.dlg);
    session.dlg.WriteMidiFile();
    EXPECT_EQ(session.dlg.m_playOutput.fileError, ENOENT);
  });
  session.Run();

  ASSERT_EQ(duringFile.size(), 1u);
  EXPECT_EQ(duringFile[0].substr(duringFile[0].size() - 4), ".mid");
  EXPECT_TRUE(duringMemory.empty()) << "a memory output needs no temporary file";
  EXPECT_TRUE(tmp.Files().empty());
  const std::string file = ReadFileBytes(written);
  EXPECT_FALSE(file.empty());
  EXPECT_EQ(std::string(pressed.begin(), pressed.end()), file);
  EXPECT_EQ(ownResult, 0);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), SmallMidiFile());
  EXPECT_NE(access(own.c_str(), F_OK), 0) << "the file handed over is left";
  EXPECT_EQ(out.Files(), std::vector<std::string>{"played.mid"});
  ASSERT_EQ(session.user.Messages().size(), 1u);
  EXPECT_EQ(session.user.Messages()[0].text, kNoDevice + std::string("Dosya yazılamadı\n"));
  EXPECT_EQ(session.user.Messages()[0].caption, kCaption);
  const std::vector<int>& shown = session.user.DialogsShown();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), IDD_OK_DIALOG), 3);
  if (!loadedBefore) {
    EXPECT_EQ(dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "an output that plays nothing loaded the synthesizer";
  }
}

}  // namespace
