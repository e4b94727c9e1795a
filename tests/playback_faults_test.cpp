// Faults around playback, each through the whole program: a note file read and played with "&Nuv"
// through FluidSynth's "file" driver, while something is missing or goes wrong. Each gives its
// message or plays, and each counts the files in its own temporary folder before and after: nothing
// is ever left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/mci/Mci.h"
#include "platform/os/TempFile.h"
#include "support/Midi.h"
#include "support/NuvTest.h"
#include "support/Played.h"

namespace {

constexpr const char* kReadCaption = "Nuv: Nota oku";
constexpr const char* kPlayCaption = "Nuv: Nota nuv";
constexpr const char* kNoDevice = "MIDI aygıtı açılamadı.\n";
const std::string kNoRoom = "Diskte ses kaydı için yer yok.\n";
constexpr const char* kNotOpened = "Nota dosyası açılamadı.\n";

// 2/4, eight quarters at metronome 90 with the kudüm on "Nîm Sofyan": more than five seconds.
const std::string kPiece = NoteFileBytes({{0, 0}}, 2, 4, "4d4r|4m4f|4s4l|4t4d|");

// The user at the stop dialog, if the Play command got that far: listens for a while, then presses
// "&Tamam". The files in the temporary folder meanwhile go into `during`.
void ListenAndClose(HeadlessWindowSystem& user, int ms, const TempDir& tmp, std::vector<std::string>* during) {
  user.Do([ms, &tmp, during](HeadlessWindowSystem& u) {
    HWND top = u.TopWindow();
    if (top->id != IDD_OK_DIALOG) return;
    if (during) *during = tmp.Files();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    top->wnd->SendMessage(WM_COMMAND, static_cast<WPARAM>(IDCANCEL) | (WPARAM{BN_CLICKED} << 16));
  });
}

SequencerFailure Failure(SequencerFault fault, std::string device = "", std::string why = "",
                         SequencerWhy ownWhy = SequencerWhy::Library, std::string file = "", int error = 0) {
  return {fault, std::move(device), std::move(why), ownWhy, std::move(file), error};
}

// The shell's words for each fault of the sequencer, with the device and the library's word (or
// ours, where it has none) when the sequencer gives them; a long text is cut where a message box's
// line ends.
TEST(SequencerFaults, EachFaultIsSaidInItsOwnWords) {
  const struct {
    SequencerFailure failure;
    std::string says;
  } cases[] = {
      {Failure(SequencerFault::Library, "libfluidsynth.so.3", "cannot open shared object file"),
       "FluidSynth kitaplığı yüklenemedi: \"libfluidsynth.so.3\" (cannot open shared object file)"},
      {Failure(SequencerFault::Synthesizer), "FluidSynth sentezleyici kuramadı"},
      {Failure(SequencerFault::SoundFont, "/a/b.sf2"), "SoundFont yüklenemedi: \"/a/b.sf2\""},
      {Failure(SequencerFault::AudioOutput, "pulseaudio", "no server"),
       "Ses çıkışı açılamadı: \"pulseaudio\" (no server)"},
      {Failure(SequencerFault::AudioOutput, "", "no driver"), "Ses çıkışı açılamadı (no driver)"},
      {Failure(SequencerFault::AudioOutput, "sndio", "", SequencerWhy::NoSuchDriver),
       "Ses çıkışı açılamadı: \"sndio\" (FluidSynth'in böyle bir ses sürücüsü yok)"},
      {Failure(SequencerFault::AudioOutput, "file", "", SequencerWhy::NoFileBeside, "/gone/sound.wav", ENOENT),
       "Ses çıkışı açılamadı: \"file\" ('/gone/sound.wav' dosyasının yanına dosya yazılamıyor: Böyle bir dosya "
       "ya da klasör yok)"},
      {Failure(SequencerFault::Player), "MIDI dosyası çalınamadı"},
      {Failure(SequencerFault::FileNotRead), "MIDI dosyası okunamadı"},
      {Failure(SequencerFault::InvalidFile), "MIDI dosyası bozuk"},
      {Failure(SequencerFault::FileNotSaved), "Dosya yazılamadı"},
      {Failure(SequencerFault::DeviceOpen), "MIDI aygıtı zaten açık"},
      {Failure(SequencerFault::Gain, "12"), "NUV_GAIN 0 ile 10 arasında bir sayı değil: \"12\""},
      {Failure(SequencerFault::Other), "MCI hatası"},
  };
  for (const auto& c : cases) EXPECT_EQ(SequencerFailureText(c.failure), c.says);

  const std::string longPath = "/" + std::string(600, 'x') + ".sf2";
  const std::string cut = SequencerFailureText(Failure(SequencerFault::SoundFont, longPath, "why"));
  EXPECT_EQ(cut.size(), 511u);
  EXPECT_EQ(cut, ("SoundFont yüklenemedi: \"" + longPath).substr(0, 511));
}

long Count(const std::vector<int>& shown, int id) { return std::count(shown.begin(), shown.end(), id); }

class PlaybackFaults : public RealPlaybackTest {
 protected:
  // Presses "&Nuv" and, if it plays, listens for `ms`.
  void QueuePlay(int ms, std::vector<std::string>* during = nullptr) {
    session.user.Press(IDC_PLAY);
    ListenAndClose(session.user, ms, m_tmp, during);
  }

  // What a press that played leaves: no message, one more stop dialog, sound, no temporary file.
  void ExpectPlayed(HeadlessWindowSystem& user, long stopDialogsBefore, const std::vector<std::string>& during) {
    EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
    EXPECT_EQ(StopDialogs(), stopDialogsBefore + 1);
    ASSERT_EQ(during.size(), 1u) << "no temporary file while playing";
    EXPECT_EQ(during[0].substr(during[0].size() - 4), ".mid");
    EXPECT_TRUE(m_tmp.Files().empty()) << "the temporary file is left behind";
    const Wav wav = ReadWav(WavPath());
    ASSERT_TRUE(wav.ok) << "no sound";
    EXPECT_GT(wav.Peak(0, 0.3), 1000) << "silent";
  }
};

// The sequencer or the temporary file fails: the Play command says so, plays nothing and leaves
// nothing behind; with the fault mended, the next press plays. One user meets them all in turn.
TEST_F(PlaybackFaults, EachFaultGivesItsMessageLeavesNothingAndTheNextPressPlays) {
  const std::string regularFile = m_out.Write("not-a-folder", "x");
  const std::string missing = m_out.Path() + "/missing", tooLong = m_tmp.Path() + "/" + std::string(kTempPathSize, 'x');
  // A named pipe that nobody reads, as the file driver's file: not waited on, but said at once.
  const std::string pipe = m_out.Path() + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* variable;
    std::string value;
    std::string message;  // a device's ends with why, as FluidSynth says it, after the "("
  } cases[] = {
      {"no SoundFont", "NUV_SOUNDFONT", m_out.Path() + "/missing.sf2",
       std::string(kNoDevice) + "SoundFont yüklenemedi: \"" + m_out.Path() + "/missing.sf2\" ("},
      {"an audio driver that cannot start", "NUV_AUDIO_DRIVER", "nonexistent",
       std::string(kNoDevice) + "Ses çıkışı açılamadı: \"nonexistent\" ("},
      // Run as root, a folder without write permission is written all the same: a folder that is
      // not there, or is a file, is one that no one can write into.
      {"a pipe without a reader as the sound's file", "NUV_AUDIO_FILE", pipe,
       std::string(kNoDevice) + "Ses çıkışı açılamadı: \"file\" ('" + pipe + "' kimsenin okumadığı bir boru)\n"},
      // The folder is named, with the reason.
      {"a temporary folder that does not exist", "TMPDIR", missing,
       kNoRoom + missing + ": Böyle bir dosya ya da klasör yok\n"},
      {"a temporary folder that is a file", "TMPDIR", regularFile, kNoRoom + regularFile + ": Bir klasör değil\n"},
      {"a temporary folder whose path is too long", "TMPDIR", tooLong, kNoRoom + tooLong + ": Dosya adı çok uzun\n"},
  };
  std::vector<std::string> outBefore, during;
  long stopDialogs = 0;
  session.QueueRead(kPiece);
  for (const auto& c : cases) {
    session.user.Do([&](HeadlessWindowSystem& user) {
      EXPECT_TRUE(m_tmp.Files().empty()) << c.name;
      outBefore = m_out.Files();
      stopDialogs = StopDialogs();
      user.ClearMessages();
      setenv(c.variable, c.value.c_str(), 1);
    });
    QueuePlay(0);
    session.user.Do([&](HeadlessWindowSystem& user) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(user.Messages().size(), 1u);
      if (c.message.back() == '(') {
        EXPECT_EQ(user.Messages()[0].text.substr(0, c.message.size()), c.message);
      } else {
        EXPECT_EQ(user.Messages()[0].text, c.message);
      }
      EXPECT_EQ(user.Messages()[0].caption, kPlayCaption);
      EXPECT_EQ(user.Messages()[0].type, MB_ICONERROR);
      EXPECT_EQ(StopDialogs(), stopDialogs) << "a stop dialog for music that does not play";
      EXPECT_TRUE(m_tmp.Files().empty()) << "a temporary file is left behind";
      EXPECT_EQ(m_out.Files(), outBefore) << "a file is left behind";
      // Mended.
      m_tmpDir.Set(m_tmp.Path().c_str());
      m_driver.Set("file");
      m_soundFont.Set(kSoundFont);
      m_file.Set(WavPath().c_str());
      user.ClearMessages();
      std::remove(WavPath().c_str());
    });
    QueuePlay(400, &during);
    session.user.Do([&](HeadlessWindowSystem& user) {
      SCOPED_TRACE(std::string(c.name) + ", mended");
      ExpectPlayed(user, stopDialogs, during);
    });
  }
  session.Run();
  EXPECT_TRUE(session.user.ScriptErrors().empty());
  EXPECT_EQ(StopDialogs(), static_cast<long>(std::size(cases)));
}

// A user whose file dialog answers with a file that is removed as soon as it has been chosen.
class RemovingUser : public HeadlessWindowSystem {
 public:
  bool RunFileDialog(FileDialogRequest& request) override {
    const bool chosen = HeadlessWindowSystem::RunFileDialog(request);
    if (chosen && removeChosen) std::remove(request.chosenPath.c_str());
    return chosen;
  }
  bool removeChosen = false;
};

// The note file goes between the file dialog and the reading: its message, and the piece read
// before stays, plays and leaves nothing behind. Before any piece was read, "&Nuv" does nothing.
TEST_F(PlaybackFaults, NoteFileRemovedBetweenChoosingAndReading) {
  RemovingUser user;
  CNuvDlg dlg;
  std::vector<std::string> during;
  const auto removeChosen = [&](bool remove) {
    user.Do([&, remove](HeadlessWindowSystem&) { user.removeChosen = remove; });
  };
  const auto expectNotOpened = [&](const char* title) {
    user.Do([&, title](HeadlessWindowSystem& u) {
      EXPECT_EQ(u.TopWindow()->text, title);
      ASSERT_EQ(u.Messages().size(), 1u);
      EXPECT_EQ(u.Messages()[0].text, kNotOpened);
      EXPECT_EQ(u.Messages()[0].caption, kReadCaption);
      EXPECT_EQ(u.Messages()[0].type, MB_ICONERROR);
      EXPECT_TRUE(m_tmp.Files().empty());
      u.ClearMessages();
    });
  };

  removeChosen(true);
  user.Press(IDC_READ);
  user.AnswerFile(m_out.Write("gone.nta", kPiece));
  expectNotOpened("Nuv");
  user.Press(IDC_PLAY);  // nothing has been read: nothing happens
  user.Do([&](HeadlessWindowSystem& u) {
    EXPECT_EQ(dlg.m_fileLoaded, false);
    EXPECT_TRUE(u.Messages().empty());
    EXPECT_EQ(Count(u.DialogsShown(), IDD_OK_DIALOG), 0);
  });

  removeChosen(false);
  user.Press(IDC_READ);
  user.AnswerFile(m_out.Write("first.nta", kPiece));
  removeChosen(true);
  user.Press(IDC_READ);
  user.AnswerFile(m_out.Write("second.nta", NoteFileBytes({{0, 0}}, 9, 8, "8d8r8m8f8s8l8t8u8v|")));
  expectNotOpened("Nuv - first.nta");
  user.Do([&](HeadlessWindowSystem&) { EXPECT_EQ(dlg.m_score.note.meterNum, 2) << "the first piece is not kept"; });
  user.Press(IDC_PLAY);
  ListenAndClose(user, 400, m_tmp, &during);

  dlg.DoModal();
  EXPECT_TRUE(user.ScriptErrors().empty());
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(Count(user.DialogsShown(), IDD_OK_DIALOG), 1);
  ASSERT_EQ(during.size(), 1u) << "no temporary file while playing";
  EXPECT_TRUE(m_tmp.Files().empty()) << "the temporary file is left behind";
  const Wav wav = ReadWav(WavPath());
  ASSERT_TRUE(wav.ok) << "no sound";
  EXPECT_GT(wav.Peak(0, 0.3), 1000) << "silent";
}

// "&Nuv" again as soon as the first playback is closed: the device opens anew and plays, each time
// with its own temporary file, and neither is left behind.
TEST_F(PlaybackFaults, SecondPlayRightAfterTheFirstPlaysToo) {
  std::vector<std::string> during1, during2;
  Wav first;
  session.QueueRead(kPiece);
  session.user.Do([&](HeadlessWindowSystem&) { EXPECT_TRUE(m_tmp.Files().empty()); });
  QueuePlay(400, &during1);
  session.user.Do([&](HeadlessWindowSystem& user) {
    ExpectPlayed(user, 0, during1);
    first = ReadWav(WavPath());
    std::remove(WavPath().c_str());
  });
  QueuePlay(400, &during2);
  session.user.Do([&](HeadlessWindowSystem& user) { ExpectPlayed(user, 1, during2); });
  session.Run();
  EXPECT_TRUE(session.user.ScriptErrors().empty());
  EXPECT_EQ(StopDialogs(), 2);
  ASSERT_EQ(during1.size(), 1u);
  ASSERT_EQ(during2.size(), 1u);
  EXPECT_TRUE(m_tmp.Files().empty());
  // The two playbacks sound alike: the second starts the piece from its beginning again.
  const Wav second = ReadWav(WavPath());
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_NEAR(first.Peak(0, 0.3), second.Peak(0, 0.3), first.Peak(0, 0.3) / 4 + 1);
}

}  // namespace
