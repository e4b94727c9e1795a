// The WAV export's file: WAV while the piece's sound fits WAV's 32-bit lengths, RF64 past them,
// chosen from the MIDI file's length before rendering; and the check of a closed file's lengths.
#include <string>
#include <vector>

#include "platform/mci/MidiEvents.h"
#include "platform/mci/SoundFontFiles.h"
#include "platform/mci/WavExport.h"
#include "support/Cli.h"
#include "support/Midi.h"
#include "support/NoteText.h"
#include "support/NuvTest.h"
#include "support/Played.h"

namespace {

constexpr double kRate = 44100;

// The MIDI file of `bars` whole notes in 4/4 at metronome `tempo`, as nuv-cli renders it.
std::string PieceMidi(const TempDir& dir, int bars, int tempo) {
  std::string text;
  for (int bar = 0; bar < bars; ++bar) text += "1d|";
  const std::string note = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, text));
  const std::string midi = dir.Path() + "/piece.mid";
  const CliResult result = RunCli({"render", note, "-o", midi, "--tempo1", std::to_string(tempo)});
  EXPECT_EQ(result.status, 0) << result.err;
  return midi;
}

long long FramesAtMost(const std::string& midi) {
  std::string data;
  MidiTiming timing;
  if (!ReadMidiFile(midi.c_str(), &data) || ReadTiming(midi.c_str(), &timing) != 0) return -2;
  return WavFramesAtMost(data, timing, kRate);
}

// At metronome 40 a bar of 4/4 lasts 6 s: 4 GiB of 16-bit stereo at 44.1 kHz is 24,347 s, which the
// sound of 4,057 bars stays within, with its release and fade, and that of 4,058 bars passes.
TEST(WavExport, PastWavsLengthsThePieceIsWrittenAsRf64) {
  TempDir dir;
  const struct {
    int bars;
    bool rf64;
  } cases[] = {{1, false}, {4000, false}, {4057, false}, {4058, true}, {16384, true}};
  for (const auto& c : cases) {
    const long long frames = FramesAtMost(PieceMidi(dir, c.bars, 40));
    ASSERT_GT(frames, 0) << c.bars;
    // The sound lasts to the end of the last note, and at most 2.5 s more.
    EXPECT_GE(frames, static_cast<long long>(c.bars * 6 * kRate)) << c.bars;
    EXPECT_LE(frames, static_cast<long long>((c.bars * 6 + 2.5) * kRate)) << c.bars;
    EXPECT_EQ(NeedsRf64(frames), c.rf64) << c.bars << " bars, " << frames << " frames";
  }
  EXPECT_FALSE(NeedsRf64(-1)) << "a length not known";
}

// An ordinary piece is rendered into the WAV file it always was: RIFF lengths that are the file's,
// within the most the estimate allowed.
TEST(WavExport, AnOrdinaryPieceIsAWavFileOfItsOwnLength) {
  TempDir dir;
  const std::string midi = PieceMidi(dir, 2, 120), wav = dir.Path() + "/piece.wav";
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  ASSERT_EQ(RenderWavFile(midi.c_str(), wav.c_str()), 0u);
  const std::string bytes = ReadFileBytes(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(Little32(bytes.data() + 4) + 8ull, bytes.size());
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  const Wav read = ReadWav(wav);
  ASSERT_TRUE(read.ok);
  EXPECT_LE(static_cast<long long>(read.data.size() / 4), FramesAtMost(midi));
  EXPECT_TRUE(WavFileIsWhole(wav.c_str()));
}

// A closed file holds what its header says, WAV or RF64, or it is short (a disk ran full).
TEST(WavExport, AFileIsWholeWhenItsLengthsAreItsOwn) {
  const auto little = [](unsigned long long value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
  };
  const std::string fmt = "fmt " + little(16, 4) + std::string(16, '\1');
  const std::string samples(400, '\2');
  const auto riff = [&](unsigned long long riffLength, unsigned dataLength) {
    return "RIFF" + little(riffLength, 4) + "WAVE" + fmt + "data" + little(dataLength, 4) + samples;
  };
  const auto rf64 = [&](unsigned long long riffLength, unsigned long long dataLength) {
    return "RF64" + little(0xFFFFFFFF, 4) + "WAVE" + "ds64" + little(28, 4) + little(riffLength, 8) +
           little(dataLength, 8) + little(0, 8) + little(0, 4) + fmt + "data" + little(0xFFFFFFFF, 4) + samples;
  };
  const size_t riffSize = riff(0, 0).size(), rf64Size = rf64(0, 0).size();
  const struct {
    std::string name, bytes;
    bool whole;
  } cases[] = {
      {"WAV", riff(riffSize - 8, 400), true},
      {"WAV whose header claims more", riff(riffSize - 8 + 100, 500), false},
      {"WAV whose data claims more", riff(riffSize - 8, 500), false},
      {"RF64", rf64(rf64Size - 8, 400), true},
      {"RF64 whose ds64 claims more", rf64(rf64Size - 8 + 100, 500), false},
      {"RF64 whose data claims more", rf64(rf64Size - 8, 500), false},
      {"RF64 without ds64", "RF64" + little(0xFFFFFFFF, 4) + "WAVE" + fmt + "data" + little(400, 4) + samples, false},
  };
  TempDir dir;
  for (const auto& c : cases) EXPECT_EQ(WavFileIsWhole(dir.Write("file.wav", c.bytes).c_str()), c.whole) << c.name;
}

}  // namespace
