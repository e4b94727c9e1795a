// The audio files of render --wav in each format: read back by libsndfile (and by sox, for the
// formats it reads) to the length of the WAV of the same piece, with the piece's tags; into a pipe
// where the format streams; the quality; a collection in one format; the names refused; and the
// window's "Sesi kaydet…".
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ResourceText.h"
#include "platform/mci/Mci.h"
#include "res/Resource.h"
#include "support/Cli.h"
#include "support/Midi.h"
#include "support/NuvTest.h"
#include "support/Played.h"

namespace {

// What libsndfile reads of an audio file.
struct Sound {
  bool ok = false;
  int majorFormat = 0, subtype = 0, rate = 0, channels = 0;
  long long frames = -1;  // as the header says; -1 when it does not know (a stream)
  std::vector<float> samples;
  std::string title, artist, genre, comment;
};

Sound ReadSound(const std::string& path) {
  Sound sound;
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return sound;
  sound.majorFormat = info.format & SF_FORMAT_TYPEMASK;
  sound.subtype = info.format & SF_FORMAT_SUBMASK;
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  sound.frames = info.frames == SF_COUNT_MAX ? -1 : info.frames;
  const auto text = [file](int kind) {
    const char* value = sf_get_string(file, kind);
    return std::string(value ? value : "");
  };
  sound.title = text(SF_STR_TITLE);
  sound.artist = text(SF_STR_ARTIST);
  sound.genre = text(SF_STR_GENRE);
  sound.comment = text(SF_STR_COMMENT);
  std::vector<float> block(2 * 4096);
  for (sf_count_t got; (got = sf_readf_float(file, block.data(), 4096)) > 0;)
    sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + got * info.channels);
  sf_close(file);
  sound.ok = info.channels > 0;
  return sound;
}

long long FramesOf(const Sound& sound) { return static_cast<long long>(sound.samples.size()) / 2; }

float Peak(const Sound& sound) {
  float peak = 0;
  for (const float sample : sound.samples) peak = std::max(peak, std::abs(sample));
  return peak;
}

// The largest difference of two sounds' samples; 1 for lengths that differ.
float LargestDifference(const Sound& a, const Sound& b) {
  if (a.samples.size() != b.samples.size()) return 1;
  float largest = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) largest = std::max(largest, std::abs(a.samples[i] - b.samples[i]));
  return largest;
}

// What a shell command prints.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// Two bars of 4/4 with the names of its trailer in code page 1254: "Gel güzelim şu" (ü 0xFC, ş 0xFE).
std::string TaggedPiece() {
  return NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|2s2f|") +
         "title=Gel g\xFCzelim \xFEu\r\ncomposer=Dede Efendi\r\nmakam=Hicaz\r\n";
}

constexpr const char* kTitle = "Gel güzelim şu";

struct FormatCase {
  const char* extension;
  int majorFormat, subtype;
  bool soxReads;
};
constexpr FormatCase kFormats[] = {
    {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, true},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, true},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, false},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, false},
};

class AudioFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_note = m_dir.Write("piece.nta", TaggedPiece());
    const std::string wav = m_dir.Path() + "/piece.wav";
    const CliResult result = RunCli({"render", m_note, "--wav", wav, "--usul1", "0"});
    ASSERT_EQ(result.status, 0) << result.err;
    m_wav = ReadSound(wav);
    ASSERT_TRUE(m_wav.ok);
    ASSERT_EQ(m_wav.rate, 44100);
    ASSERT_GT(Peak(m_wav), 0.01f) << "the piece is heard";
  }

  // The length the WAV's frames make at `rate`: Opus's 48 kHz is rendered so, period by period.
  long long WavFramesAt(int rate) const {
    return static_cast<long long>(std::llround(static_cast<double>(FramesOf(m_wav)) * rate / m_wav.rate));
  }

  ScopedEnv m_soundFont{"NUV_SOUNDFONT", kSoundFont};
  TempDir m_dir;
  std::string m_note;
  Sound m_wav;
};

// Each format is the piece: as long as its WAV (Opus at 48 kHz: within one of the synthesizer's
// periods of 64 frames), heard, with the title, composer, makam and usul as its tags. FLAC holds
// the WAV's very samples; MP3 keeps its tags in Latin-1, Turkish letters it lacks without marks.
TEST_F(AudioFile, EachFormatIsThePieceWithItsTags) {
  EXPECT_EQ(m_wav.title, kTitle);
  EXPECT_EQ(m_wav.artist, "Dede Efendi");
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.extension);
    const std::string path = m_dir.Path() + "/piece." + c.extension;
    const CliResult result = RunCli({"render", m_note, "--wav", path, "--usul1", "0"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Sound sound = ReadSound(path);
    ASSERT_TRUE(sound.ok);
    EXPECT_EQ(sound.majorFormat, c.majorFormat);
    EXPECT_EQ(sound.subtype, c.subtype);
    EXPECT_EQ(sound.channels, 2);
    const bool opus = c.subtype == SF_FORMAT_OPUS;
    EXPECT_EQ(sound.rate, opus ? 48000 : 44100);
    EXPECT_EQ(sound.frames, FramesOf(sound)) << "the header's length is the sound's";
    EXPECT_NEAR(FramesOf(sound), WavFramesAt(sound.rate), opus ? 64 : 1);
    EXPECT_GT(Peak(sound), 0.5f * Peak(m_wav));
    // libsndfile rounds FLAC's samples from the synthesizer's floats apart from WAV's: by one step at most.
    if (c.majorFormat == SF_FORMAT_FLAC) {
      EXPECT_LE(LargestDifference(sound, m_wav), 1.5f / 32768);
    }
    EXPECT_EQ(sound.title, c.majorFormat == SF_FORMAT_MPEG ? "Gel güzelim su" : kTitle);
    EXPECT_EQ(sound.artist, "Dede Efendi");
    EXPECT_EQ(sound.genre, "Hicaz");
    EXPECT_EQ(sound.comment.rfind("usul: ", 0), 0u) << sound.comment;
    EXPECT_EQ(sound.comment, m_wav.comment);
    if (c.soxReads) {
      EXPECT_EQ(CommandOutput("sox --i -s '" + path + "'"), std::to_string(FramesOf(sound)) + "\n");
    }
  }
  EXPECT_EQ(CommandOutput("sox --i -s '" + m_dir.Path() + "/piece.wav'"), std::to_string(FramesOf(m_wav)) + "\n");
}

// A pipe takes the formats that stream, with --audio-format: the same sound as their file. MP3,
// whose length goes at its start, is refused before anything is rendered.
TEST_F(AudioFile, FormatsThatStreamGoIntoAPipe) {
  const std::string cli = "NUV_SOUNDFONT='" + std::string(kSoundFont) + "' '" NUV_BINARY_DIR "/nuv-cli' render '" +
                          m_note + "' --usul1 0 --wav - --audio-format ";
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.extension);
    const std::string piped = m_dir.Path() + "/piped." + c.extension, file = m_dir.Path() + "/file." + c.extension;
    // The status by a descriptor of its own, the sound through the pipe into a file.
    std::string command = "{ (" + cli;
    command.append(c.extension).append(" 2>/dev/null; echo $? >&3) | cat > '").append(piped).append("'; } 3>&1");
    const std::string status = CommandOutput(command);
    if (c.majorFormat == SF_FORMAT_MPEG) {
      EXPECT_EQ(status, "2\n");
      const CliResult refused = RunCli({"render", m_note, "--wav", "-", "--audio-format", "mp3"}, "", "/dev/null");
      EXPECT_NE(refused.err.find("MP3 bir boruya ya da aygıta yazılamaz"), std::string::npos) << refused.err;
      continue;
    }
    EXPECT_EQ(status, "0\n");
    ASSERT_EQ(RunCli({"render", m_note, "--wav", file, "--usul1", "0"}).status, 0);
    const Sound fromPipe = ReadSound(piped), fromFile = ReadSound(file);
    ASSERT_TRUE(fromPipe.ok);
    EXPECT_EQ(fromPipe.subtype, c.subtype);
    EXPECT_EQ(FramesOf(fromPipe), FramesOf(fromFile));
    EXPECT_EQ(fromPipe.title, kTitle);
  }
}

// --audio-quality: the lossy formats' files grow with it; FLAC's shrinks or stays, its samples the same.
TEST_F(AudioFile, QualitySetsTheEncoder) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.extension);
    const std::string low = m_dir.Path() + "/low." + c.extension, high = m_dir.Path() + "/high." + c.extension;
    ASSERT_EQ(RunCli({"render", m_note, "--wav", low, "--audio-quality", "0"}).status, 0);
    ASSERT_EQ(RunCli({"render", m_note, "--wav", high, "--audio-quality=1"}).status, 0);
    if (c.majorFormat == SF_FORMAT_FLAC) {
      EXPECT_LE(FileSize(high), FileSize(low));
      EXPECT_EQ(ReadSound(low).samples, ReadSound(high).samples);
    } else {
      EXPECT_LT(FileSize(low), FileSize(high));
    }
  }
}

// A collection in one format: each good input's file in the folder, in that format; a failed one
// told, the rest written.
TEST_F(AudioFile, ACollectionInOneFormat) {
  TempDir out;
  const std::string other = m_dir.Write("other.nta", NoteFileBytes({{0, 0}}, 4, 4, "1d|1r|"));
  const std::string missing = m_dir.Path() + "/missing.nta";
  const CliResult result =
      RunCli({"render", m_note, missing, other, "--wav", out.Path() + "/", "--audio-format", "ogg", "-j", "2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("nuv-cli: " + missing + " yapılamadı (çıkış durumu 1)"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("nuv-cli: 3 eser: 2 temiz, 0 yaklaşık, 0 kudümsüz, 1 yapılamadı\n"), std::string::npos)
      << result.err;
  ASSERT_EQ(out.Files(), (std::vector<std::string>{"other.ogg", "piece.ogg"}));
  for (const std::string name : {"other", "piece"}) {
    const Sound sound = ReadSound(out.Path() + "/" + name + ".ogg");
    EXPECT_EQ(sound.subtype, SF_FORMAT_VORBIS) << name;
    EXPECT_GT(Peak(sound), 0.01f) << name;
  }
  EXPECT_EQ(ReadSound(out.Path() + "/other.ogg").title, "other") << "no title in the trailer: the file's name";
}

// What names no format, or asks what the format has not, is refused (exit 2) and nothing is written.
TEST(AudioFileNames, RefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string note = dir.Write("piece.nta", TaggedPiece());
  const std::string folder = dir.Path() + "/";
  const struct {
    std::vector<std::string> options;
    std::string says;
  } cases[] = {
      {{"--wav", folder + "out.aiff"},
       "out.aiff bir ses biçimi belirtmiyor: --wav uzantıya göre " + AudioFormatList() + " yazar"},
      {{"--wav", folder + "out"}, "out bir ses biçimi belirtmiyor"},
      {{"--wav", folder + ".flac"}, ".flac bir ses biçimi belirtmiyor"},
      {{"--wav", folder + "out.ogg", "--audio-format", "flac"},
       "out.ogg bir Ogg Vorbis dosyası, --audio-format ile verilen FLAC değil"},
      {{"--wav", folder + "out.wav", "--audio-quality", "0.5"}, "--audio-quality sıkıştırılan biçimler içindir"},
      {{"--wav", folder + "out.ogg", "--audio-quality", "1.5"},
       "--audio-quality 0 ile 1 arasında bir sayı alır, 1.5 değil"},
      {{"--wav", folder + "out.ogg", "--audio-quality", "-1"}, "--audio-quality 0 ile 1 arasında bir sayı alır"},
      {{"--wav", folder, "--audio-format", "aac"},
       "--audio-format şunlardan birini alır: " + AudioFormatList() + "; aac değil"},
      {{"-o", folder + "out.mid", "--audio-format", "ogg"}, "--audio-format ve --audio-quality, --wav ile"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"render", note};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.status, 2) << c.says;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"piece.nta"}) << c.says;
  }
  // The extension in any case.
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  ASSERT_EQ(RunCli({"render", note, "--wav", folder + "LOUD.FLAC"}).status, 0);
  EXPECT_EQ(ReadSound(folder + "LOUD.FLAC").majorFormat, SF_FORMAT_FLAC);
}

// An Opus file renders at 48 kHz, and the synthesizer is back at its rate for what comes next (two
// renderings in one run differ a little in their effects, not in their length).
TEST(AudioFileRate, AfterOpusTheSynthesizerIsBackAtItsRate) {
  TempDir dir;
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("piece.nta", TaggedPiece()), midi = dir.Path() + "/piece.mid";
  const CliResult rendered = RunCli({"render", note, "-o", midi});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const std::string before = dir.Path() + "/before.wav", opus = dir.Path() + "/piece.opus",
                    after = dir.Path() + "/after.wav";
  ASSERT_EQ(RenderWavFile(midi.c_str(), before.c_str()), 0u);
  AudioFileRequest request;
  request.format = AudioFormat::Opus;
  ASSERT_EQ(RenderAudioFile(midi.c_str(), opus.c_str(), request), 0u);
  ASSERT_EQ(RenderWavFile(midi.c_str(), after.c_str()), 0u);
  EXPECT_EQ(ReadSound(opus).rate, 48000);
  const Sound first = ReadSound(before), second = ReadSound(after);
  EXPECT_EQ(second.rate, 44100);
  EXPECT_EQ(FramesOf(second), FramesOf(first)) << "a synthesizer left at 48 kHz steps the player by its samples";
}

// "Sesi kaydet…" renders the piece read, as the selectors choose it, into the file the save dialog
// names, in its extension's format, with the tags nuv-cli gives it; the output the dialog's owner
// chose stays its own. A piece not read, or a name of no format, is told and nothing is written.
TEST(SaveAudio, TheWindowWritesThePieceInTheFormatChosen) {
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  TempDir cli;
  const std::string note = cli.Write("piece.nta", TaggedPiece()), alone = cli.Path() + "/alone.flac";
  ASSERT_EQ(RunCli({"render", note, "--wav", alone, "--usul1", "0"}).status, 0);
  const Sound rendered = ReadSound(alone);
  ASSERT_TRUE(rendered.ok);

  const struct {
    bool read;
    std::string name, message;
  } cases[] = {
      {true, "saved.flac", ""},
      {true, "saved.aiff", ResourceText(IDS_AUDIO_FORMAT_UNKNOWN)},
      {false, "saved.flac", ResourceText(IDS_NO_PIECE_TO_SAVE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.read ? "" : ", nothing read"));
    DialogSession session;
    const std::string path = session.dir.Write("piece.nta", TaggedPiece()), saved = session.dir.Path() + "/" + c.name;
    if (c.read) {
      session.user.Press(IDC_READ);
      session.user.AnswerFile(path);
      session.user.Pick(IDC_USUL1, 0);
    }
    session.user.ChooseSystemMenu(IDM_SAVE_AUDIO);
    if (c.read) session.user.AnswerFile(saved);
    session.Run();
    EXPECT_EQ(session.dlg.m_playOutput.kind, PlayOutput::Kind::Sequencer);
    if (!c.message.empty()) {
      ASSERT_EQ(session.MessageTexts().size(), 1u);
      EXPECT_EQ(session.MessageTexts()[0].substr(0, 20), c.message.substr(0, 20));
      EXPECT_EQ(session.dir.Files(), std::vector<std::string>{"piece.nta"});
      continue;
    }
    EXPECT_TRUE(session.MessageTexts().empty()) << session.MessageTexts()[0];
    EXPECT_EQ(session.dir.Files(), (std::vector<std::string>{"piece.nta", "saved.flac"}));
    const Sound sound = ReadSound(saved);
    EXPECT_EQ(sound.majorFormat, SF_FORMAT_FLAC);
    EXPECT_EQ(FramesOf(sound), FramesOf(rendered));
    EXPECT_EQ(sound.title, kTitle);
    EXPECT_EQ(sound.comment, rendered.comment);
    EXPECT_EQ(sound.genre, "Hicaz");
  }
}

}  // namespace
