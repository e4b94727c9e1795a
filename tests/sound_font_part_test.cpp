// Part of a SoundFont for the presets a MIDI file chooses: which presets a file chooses, the part
// cut from TimGM6mb, which must sound sample for sample as the whole file for them, and the files
// that are not cut.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/mci/Mci.h"
#include "platform/mci/MidiEvents.h"
#include "platform/mci/SoundFontFiles.h"
#include "support/Midi.h"
#include "support/Played.h"

namespace {

constexpr int kDrumKit = 128 * 128;

// A format 0 file of one track with `events` (delta times included) before its End of Track.
std::string MidiFile(const std::string& events) {
  const std::string track = events + Bytes({0x00, 0xFF, 0x2F, 0x00});
  const int length = static_cast<int>(track.size());
  return "MThd" + Bytes({0, 0, 0, 6, 0, 0, 0, 1, 0x00, 0xF0}) + "MTrk" +
         Bytes({0, 0, length >> 8 & 0xFF, length & 0xFF}) + track;
}

// A melody on channel 0 with `program` and a kudüm stroke or two on the percussion channel, as the
// program's files have them: the notes of a few instruments and the drum kit, half a second each.
std::string Piece(int program) {
  const std::string choose = Bytes({0x00, 0xC0, program, 0x00, 0xC9, 0x00});
  const std::string first =
      Bytes({0x00, 0x90, 60, 100, 0x00, 0x99, 41, 110, 0x83, 0x60, 0x80, 60, 0, 0x00, 0x89, 41, 0});
  const std::string second = Bytes({0x00, 0x90, 67, 100, 0x83, 0x60, 0x80, 67, 0});
  return MidiFile(choose + first + second);
}

TEST(MidiFilePresets, AreTheProgramsChosenAndTheStartingOnesUnlessBanksMayChange) {
  const struct {
    const char* name;
    std::string file;
    bool known;
    std::vector<int> keys;  // when known
  } cases[] = {
      {"the program's file: two instruments and the kit",
       MidiFile(Bytes({0x00, 0xC0, 33, 0x00, 0xC1, 77, 0x00, 0xC9, 0x00, 0x00, 0xB0, 7, 100})),
       true,
       {0, 33, 77, kDrumKit}},
      {"no program change", MidiFile(Bytes({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0})), true, {0, kDrumKit}},
      {"a program change on the percussion channel is a drum kit",
       MidiFile(Bytes({0x00, 0xC9, 25})),
       true,
       {0, kDrumKit, kDrumKit + 25}},
      {"programs in running status", MidiFile(Bytes({0x00, 0xC2, 5, 0x10, 7})), true, {0, 5, 7, kDrumKit}},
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
TEST_F(SoundFontPartTest, SoundsAsTheWholeForItsPresets) {
  const struct {
    const char* name;
    int program;  // of the piece
    std::vector<int> keys;
    bool same;
  } cases[] = {
      {"flute and kit", 73, {0, 73, kDrumKit}, true},
      {"the piece's presets among others", 33, {0, 5, 33, 77, kDrumKit, kDrumKit + 25}, true},
      {"the piano, a preset of many zones", 0, {0, kDrumKit}, true},
      {"the piece's instrument left out", 73, {0, kDrumKit}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string midi = m_out.Write("piece.mid", Piece(c.program));
    bool cut = false;
    const std::string part = m_out.Write("part.sf2", PartFile(kSoundFont, c.keys, &cut));
    ASSERT_TRUE(cut);
    EXPECT_LT(ReadFileBytes(part).size(), ReadFileBytes(kSoundFont).size());
    const std::string whole = Render(midi, kSoundFont, "whole"), fromPart = Render(midi, part, "part");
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

}  // namespace
