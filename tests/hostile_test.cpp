// Hostile note files (tests/support/HostileInput.h) through the built nuv-cli, at small sizes: each
// ends with the exit status it should, by itself (no signal, no sanitizer's report), and the MIDI
// file a rendering writes is whole, or absent with nothing left beside it. bench/hostile_bench.cpp
// runs the same inputs at full size; the sanitizers' build runs this table as it is.
#include <string>
#include <string_view>
#include <vector>

#include "support/Cli.h"
#include "support/HostileInput.h"
#include "support/Midi.h"
#include "support/NuvTest.h"

namespace {

// What each input should end with: read and measured, passed over with a message, or refused.
struct Expected {
  std::string_view name;
  int info, render;
};

constexpr Expected kExpected[] = {
    // The header's lines are cut at their limit and the rest read as the next lines: here the key
    // count eats the file, and the note line is left empty.
    {"a key count line of digits past the header line's limit", 1, 1},
    // A header line past its limit fails the file as a note line that cannot be read.
    {"a time signature line of no digits past the limit", 1, 1},
    {"a note line of only bar lines", 3, 3},
    {"a note line of every bar symbol", 3, 3},
    {"a note line of grace marks", 3, 3},
    // Reading passes a grace mark before a letter over; the Play command tells of the faults.
    {"grace marks before every note", 0, 3},
    {"repeats nested deep", 0, 0},
    {"repeat ends without a start", 0, 0},
    {"a segno at every bar", 0, 0},
    {"segno and to-coda marks only", 3, 3},
    {"voltas opened and never closed", 0, 3},
    // The pairs of the key signature take every line to the file's end: no note line.
    {"the largest key count, with pairs to the end", 1, 1},
    {"the lowest key count", 3, 3},
    {"a time signature of the largest numbers", 3, 3},
    // A NUL is a character like any other: passed over in the header and the note text.
    {"NUL bytes in the header and the note line", 0, 0},
    {"a file of NUL bytes", 1, 1},
    {"bytes that are no UTF-8 and every code page 1254 letter", 0, 0},
    {"carriage returns and no line feed", 1, 1},
    {"a note line one past its limit", 1, 1},
    // A pipe is read as it comes; its last bar, cut at the size, is told by the Play command.
    {"a named pipe", 0, 3},
    {"a folder", 1, 1},
};

const Expected* ExpectedOf(std::string_view name) {
  for (const Expected& expected : kExpected)
    if (expected.name == name) return &expected;
  return nullptr;
}

// What a sanitizer prints when it finds a fault (the sanitizers' build stops at the first).
bool SanitizerSpoke(const std::string& err) {
  for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer"})
    if (err.find(report) != std::string::npos) return true;
  return false;
}

TEST(Hostile, EveryInputEndsAsItShouldAndLeavesAWholeFileOrNone) {
  for (const HostileInput& input : HostileInputs()) {
    SCOPED_TRACE(input.name);
    const Expected* expected = ExpectedOf(input.name);
    ASSERT_NE(expected, nullptr) << "no expected status for this input";
    for (const bool render : {false, true}) {
      TempDir in, out;
      const HostileFile file(input, input.small, in.Path());  // a pipe is read once: one for each run
      ASSERT_TRUE(file.Made());
      const std::string midi = out.Path() + "/out.mid";
      std::vector<std::string> arguments = {render ? "render" : "info", file.Path()};
      if (render) arguments.insert(arguments.end(), {"-o", midi});
      // A minute for what takes milliseconds: a run that hangs ends as a failure, not as a hung test.
      const CliResult result = RunCli(arguments, "timeout 60");
      const int status = render ? expected->render : expected->info;
      EXPECT_EQ(result.status, status) << arguments[0] << "\n" << result.err;
      EXPECT_FALSE(SanitizerSpoke(result.err)) << arguments[0] << "\n" << result.err;
      // Anything but 0 comes with the message that says why.
      EXPECT_EQ(result.err.find("Nuv: Nota ") != std::string::npos, status != 0) << result.err;
      if (!render) {
        if (status != 1) {
          EXPECT_TRUE(result.out.starts_with("Başlık: ")) << result.out;
        }
        continue;
      }
      if (status == 1) {
        EXPECT_TRUE(out.Files().empty()) << "a refused rendering left " << out.Files().front();
        continue;
      }
      EXPECT_EQ(out.Files(), std::vector<std::string>{"out.mid"});
      const std::vector<Chunk> chunks = Chunks(ReadFileBytes(midi));
      ASSERT_GE(chunks.size(), 2u);
      EXPECT_EQ(chunks[0].type, "MThd");
      for (size_t i = 1; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "MTrk");
        DecodeTrack(chunks[i].body);  // fails the test on a track cut short or malformed
      }
    }
  }
}

}  // namespace
