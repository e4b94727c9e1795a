// Part of a SoundFont for the presets a MIDI file chooses: which presets a file chooses, the part
// cut from TimGM6mb (and from MuseScore General's SF3, when installed), which must sound sample for
// sample as the whole file for them, and the files that are not cut. Also the default SoundFont, and
// the names and gains of the known ones.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mci/Mci.h"
#include "platform/mci/MidiEvents.h"
#include "platform/mci/SoundFontFiles.h"
#include "support/Midi.h"
#include "support/Played.h"

namespace {

constexpr int kDrumKit = 128 * 128;
// Debian's musescore-general-soundfont-small: Ogg Vorbis samples, its chunks left unpadded.
constexpr const char* kMuseScoreGeneral = "/usr/share/sounds/sf3/MuseScore_General.sf3";

// A file of a track for each of `tracks` (delta times included), each before its End of Track: format
// 0 for one, else format 1.
std::string MidiFile(const std::vector<std::string>& tracks) {
  const int count = static_cast<int>(tracks.size());
  std::string file = "MThd" + Bytes({0, 0, 0, 6, 0, count > 1 ? 1 : 0, 0, count, 0x00, 0xF0});
  for (const std::string& events : tracks) {
    const std::string track = events + Bytes({0x00, 0xFF, 0x2F, 0x00});
    const int length = static_cast<int>(track.size());
    file += "MTrk" + Bytes({0, 0, length >> 8 & 0xFF, length & 0xFF}) + track;
  }
  return file;
}
std::string MidiFile(const std::string& events) { return MidiFile(std::vector<std::string>{events}); }

// A melody on channel 0 with `program` and a kudüm stroke or two on the percussion channel with
// `kit`, as the program's files have them: the notes of a few instruments and the drum kit, half a second each.
std::string Piece(int program, int kit = 0) {
  const std::string choose = Bytes({0x00, 0xC0, program, 0x00, 0xC9, kit});
  const std::string first =
      Bytes({0x00, 0x90, 60, 100, 0x00, 0x99, 41, 110, 0x83, 0x60, 0x80, 60, 0, 0x00, 0x89, 41, 0});
  const std::string second = Bytes({0x00, 0x90, 67, 100, 0x83, 0x60, 0x80, 67, 0});
  return MidiFile(choose + first + second);
}

// The presets a file plays: those it changes to, and a channel's first (the piano, the kit) only
// when a note may sound on it before its program change.
TEST(MidiFilePresets, AreTheProgramsChosenAndTheStartingOnesPlayedUnlessBanksMayChange) {
  const std::string flute = Bytes({0x00, 0xC0, 73}), note = Bytes({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
  const std::string stroke = Bytes({0x00, 0x99, 41, 110});
  const struct {
    const char* name;
    std::string file;
    bool known;
    std::vector<int> keys;  // when known
  } cases[] = {
      {"the program's file: two instruments and the kit",
       MidiFile(Bytes({0x00, 0xC0, 33, 0x00, 0xC1, 77, 0x00, 0xC9, 0x00, 0x00, 0xB0, 7, 100})),
       true,
       {33, 77, kDrumKit}},
      {"no program change", MidiFile(note), true, {0}},
      {"a stroke with the kit the channel starts with", MidiFile(stroke), true, {kDrumKit}},
      {"a note after its program change", MidiFile(flute + note), true, {73}},
      {"a note before its program change", MidiFile(note + flute), true, {0, 73}},
      {"a note with no velocity is none", MidiFile(Bytes({0x00, 0x90, 60, 0}) + flute), true, {73}},
      {"the program changed on another channel", MidiFile(Bytes({0x00, 0xC1, 73}) + note), true, {0, 73}},
      {"the program changed later in another track", MidiFile({Bytes({0x10, 0xC0, 73}), note}), true, {0, 73}},
      {"at the same tick in another track", MidiFile({flute, note}), true, {0, 73}},
      {"earlier in another track", MidiFile({flute, Bytes({0x10}) + note.substr(1)}), true, {73}},
      {"a program change on the percussion channel is a drum kit",
       MidiFile(Bytes({0x00, 0xC9, 25})),
       true,
       {kDrumKit + 25}},
      {"programs in running status", MidiFile(Bytes({0x00, 0xC2, 5, 0x10, 7})), true, {5, 7}},
      {"bank select", MidiFile(Bytes({0x00, 0xB0, 0, 1, 0x00, 0xC0, 5})), false, {}},
      {"bank select, least significant", MidiFile(Bytes({0x00, 0xB3, 32, 1})), false, {}},
      {"system exclusive (a GM reset)", MidiFile(Bytes({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})), false, {}},
      {"a track cut short", MidiFile(Bytes({0x00, 0xC0, 5})).substr(0, 24), false, {}},
      {"no MIDI file", "MThd", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> keys;
    EXPECT_EQ(MidiFilePresets(c.file, &keys), c.known);
    if (c.known) {
      EXPECT_EQ(keys, c.keys);
    }
  }
}

// The part as a SoundFont file of its own: the original's bytes up to its preset data, then the
// part's tables.
std::string PartFile(const std::string& soundFont, const std::vector<int>& keys, bool* cut) {
  const int fd = open(soundFont.c_str(), O_RDONLY | O_CLOEXEC);
  SoundFontPart part;
  *cut = fd >= 0 && CutSoundFont(fd, keys, &part);
  if (fd >= 0) close(fd);
  if (!*cut) return "";
  std::string bytes = ReadFileBytes(soundFont).substr(0, static_cast<size_t>(part.tablesAt));
  for (int byte = 0; byte < 4; ++byte) bytes[4 + byte] = static_cast<char>(part.riffLength >> (8 * byte) & 0xFF);
  return bytes + std::string(part.tables.begin(), part.tables.end());
}

// The sample headers of a SoundFont's bytes, the terminal one included: its last "shdr" table's.
size_t SampleHeaders(const std::string& soundFont) {
  const size_t at = soundFont.rfind("shdr");
  if (at == std::string::npos || at + 8 > soundFont.size()) return 0;
  return Little32(soundFont.data() + at + 4) / 46;
}

class SoundFontPartTest : public RealPlaybackTest {
 protected:
  // The piece rendered with the SoundFont `soundFont`, the first rendering of a process of its own
  // (the reverb of one rendering still rings into the next); the WAV file's bytes.
  std::string Render(const std::string& midi, const std::string& soundFont, const std::string& name) {
    m_soundFont.Set(soundFont.c_str());
    const std::string wav = m_out.Path() + "/" + name + ".wav";
    const pid_t child = fork();
    if (child == 0) _exit(RenderWavFile(midi.c_str(), wav.c_str()) == 0 ? 0 : 1);
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " was not rendered";
    return ReadFileBytes(wav);
  }
};

// For the presets it holds, the part gives exactly the whole SoundFont's samples, drum kit and all;
// a preset it lacks is not there (FluidSynth stands the piano in for it), so the part is no copy.
// Of the samples only the headers of those its presets play are in the part, renumbered: an SF3's
// loading decodes every sample it has a header for.
TEST_F(SoundFontPartTest, SoundsAsTheWholeForItsPresets) {
  const bool sf3 = access(kMuseScoreGeneral, R_OK) == 0;
  const struct {
    const char* name;
    const char* soundFont;
    int program;  // of the piece
    std::vector<int> keys;
    bool same;
    int kit = 0;
  } cases[] = {
      {"flute and kit", kSoundFont, 73, {73, kDrumKit}, true},
      {"the piece's presets among others", kSoundFont, 33, {0, 5, 33, 77, kDrumKit, kDrumKit + 25}, true},
      {"the piano, a preset of many zones", kSoundFont, 0, {0, kDrumKit}, true},
      {"the piece's instrument left out", kSoundFont, 73, {0, kDrumKit}, false},
      {"the kit left out: its stand-in sounds nothing", kSoundFont, 73, {73}, false},
      {"a kit the SoundFont lacks: FluidSynth's stand-in, whole", kSoundFont, 73, {73, kDrumKit + 99}, true, 99},
      {"an SF3's strings and kit", kMuseScoreGeneral, 48, {48, kDrumKit}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.soundFont == kMuseScoreGeneral && !sf3) {
      std::printf("%s is not installed (musescore-general-soundfont-small): its case is left out\n", c.soundFont);
      continue;
    }
    const std::string midi = m_out.Write("piece.mid", Piece(c.program, c.kit));
    bool cut = false;
    // Named as the whole is, so that it plays at the same gain.
    const std::string name = std::string(c.soundFont).substr(std::string(c.soundFont).rfind('/') + 1) + ".part";
    const std::string part = m_out.Write(name, PartFile(c.soundFont, c.keys, &cut));
    ASSERT_TRUE(cut);
    const std::string wholeBytes = ReadFileBytes(c.soundFont), partBytes = ReadFileBytes(part);
    EXPECT_LT(partBytes.size(), wholeBytes.size());
    EXPECT_GT(SampleHeaders(partBytes), 1u);
    EXPECT_LT(SampleHeaders(partBytes), SampleHeaders(wholeBytes) / 2);
    const std::string whole = Render(midi, c.soundFont, "whole"), fromPart = Render(midi, part, "part");
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(fromPart == whole, c.same) << fromPart.size() << " bytes against " << whole.size();
  }
}

// What is no SoundFont whose preset data can be cut is left whole: the sequencer loads it as it is,
// and FluidSynth says what is wrong with it.
TEST(SoundFontPart, OnlyASoundFontWithItsPresetDataLastIsCut) {
  TempDir dir;
  const std::string soundFont = ReadFileBytes(kSoundFont);
  std::string trailing = soundFont + "LIST" + Bytes({4, 0, 0, 0}) + "INFO";  // a chunk after the preset data
  const unsigned riff = static_cast<unsigned>(trailing.size() - 8);
  for (int byte = 0; byte < 4; ++byte) trailing[4 + byte] = static_cast<char>(riff >> (8 * byte) & 0xFF);
  std::string shortTable = soundFont;  // the last preset's bags run past the bag table
  const size_t phdr = shortTable.find("phdr");
  ASSERT_NE(phdr, std::string::npos);
  const unsigned presets =
      (static_cast<unsigned char>(shortTable[phdr + 4]) | static_cast<unsigned char>(shortTable[phdr + 5]) << 8) / 38;
  shortTable[phdr + 8 + 38 * (presets - 1) + 24] = '\xFF';
  shortTable[phdr + 8 + 38 * (presets - 1) + 25] = '\x7F';
  const struct {
    const char* name;
    std::string file;
    bool cut;
  } cases[] = {
      {"TimGM6mb", soundFont, true},
      {"a MIDI file", Piece(0), false},
      {"cut short in its preset data", soundFont.substr(0, soundFont.size() - 100), false},
      {"another chunk after the preset data", trailing, false},
      {"a preset's bags beyond the table", shortTable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool cut = false;
    PartFile(dir.Write("font.sf2", c.file), {0, kDrumKit}, &cut);
    EXPECT_EQ(cut, c.cut);
  }
}

// The default is the first installed of the list, else the last, which a failure then names; a
// SoundFont is named by the file its path leads to, a known one by its own name, and a known one
// plays at its own gain, any other at the program's.
TEST(SoundFontChoice, TheBestInstalledByDefaultNamedAndLevelledByItsFile) {
  TempDir dir;
  const std::string lite = dir.Write("MuseScore_General_Lite.sf3", "");
  const std::string tim = dir.Write("TimGM6mb.sf2", "");
  const std::string other = dir.Write("FluidR3_GM.sf2", "");
  const std::string missing = dir.Path() + "/missing.sf2";
  ASSERT_EQ(symlink(lite.c_str(), (dir.Path() + "/MuseScore_General.sf3").c_str()), 0);
  ASSERT_EQ(symlink(tim.c_str(), (dir.Path() + "/default-GM.sf2").c_str()), 0);
  const std::string general = dir.Path() + "/MuseScore_General.sf3", gm = dir.Path() + "/default-GM.sf2";

  const struct {
    std::vector<std::string> candidates;
    std::string first;
  } defaults[] = {
      {{general, gm}, general},
      {{missing, gm}, gm},
      {{missing, dir.Path() + "/also-missing.sf2"}, dir.Path() + "/also-missing.sf2"},
  };
  for (const auto& c : defaults) {
    std::vector<const char*> candidates;
    for (const std::string& candidate : c.candidates) candidates.push_back(candidate.c_str());
    EXPECT_EQ(FirstSoundFont(candidates), c.first);
  }
  EXPECT_EQ(std::string_view(kDefaultSoundFonts[0]), kMuseScoreGeneral);
  EXPECT_EQ(DefaultSoundFont(), access(kMuseScoreGeneral, R_OK) == 0 ? kMuseScoreGeneral : kDefaultSoundFonts[1]);

  const struct {
    std::string path;
    std::string name;
  } named[] = {
      {general, "MuseScore General"},  // through its link
      {lite, "MuseScore General"},    {gm, "TimGM6mb"}, {other, "FluidR3_GM.sf2"}, {missing, "missing.sf2"},
  };
  for (const auto& c : named) EXPECT_EQ(SoundFontName(c.path), c.name) << c.path;
  // The levels themselves are measured on the examples (examples_test.cpp).
  EXPECT_EQ(SoundFontGain(general), SoundFontGain(lite)) << "the gain of the file the link leads to";
  EXPECT_EQ(SoundFontGain(gm), kDefaultGain);
  EXPECT_EQ(SoundFontGain(other), kDefaultGain);
  EXPECT_EQ(SoundFontGain(missing), kDefaultGain);
  ScopedEnv soundFont("NUV_SOUNDFONT", gm.c_str());
  EXPECT_EQ(SequencerSoundFontName(), "TimGM6mb");
}

}  // namespace
