// The note file on its own: how much of a line the reader takes, its "@" ends, LF and CR LF lines;
// the writer's bytes read back as they were written; a note text made in memory refused past the
// note line's and the bar table's limits, never cut.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/NoteText.h"

namespace {

// The reader takes no more of a line than it needs to know the line is too big: a source that never
// ends is not read to its end.
TEST(NoteLine, ReaderStopsAtTheLimit) {
  struct Source {
    long delivered = 0;
  } source;
  cookie_io_functions_t endless = {};
  endless.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    if (s->delivered > 64L * kMaxNoteLen) return 0;  // the end, far past what the reader may take
    std::memset(buf, '4', size);
    s->delivered += static_cast<long>(size);
    return static_cast<ssize_t>(size);
  };
  FILE* file = fopencookie(&source, "r", endless);
  ASSERT_NE(file, nullptr);
  std::setvbuf(file, nullptr, _IONBF, 0);  // every character the reader takes is one asked of the source
  NoteFile note;
  EXPECT_EQ(ReadNoteLine(file, note), -1);
  std::fclose(file);
  EXPECT_EQ(source.delivered, kMaxNoteLen + 1);
}

// Nor of a header line: one past kMaxHeaderLine characters it is known to be none.
TEST(NoteLine, HeaderReaderStopsAtItsLimit) {
  struct Source {
    long delivered = 0;
  } source;
  cookie_io_functions_t endless = {};
  endless.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    if (s->delivered > 64L * kMaxHeaderLine) return 0;
    std::memset(buf, '9', size);
    s->delivered += static_cast<long>(size);
    return static_cast<ssize_t>(size);
  };
  FILE* file = fopencookie(&source, "r", endless);
  ASSERT_NE(file, nullptr);
  std::setvbuf(file, nullptr, _IONBF, 0);
  bool tooLong = false;
  ReadIntLine(file, tooLong);
  std::fclose(file);
  EXPECT_TRUE(tooLong);
  EXPECT_EQ(source.delivered, kMaxHeaderLine + 1);
}

// A source that fails part way through a line fails the line, whatever it gave before the fault.
TEST(NoteLine, ReadErrorFailsTheLine) {
  struct Source {
    int calls = 0;
  } source;
  cookie_io_functions_t failing = {};
  failing.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    if (s->calls++ > 0) return -1;
    const char part[] = "4D4R|4M";
    const size_t n = size < sizeof part - 1 ? size : sizeof part - 1;
    std::memcpy(buf, part, n);
    return static_cast<ssize_t>(n);
  };
  FILE* file = fopencookie(&source, "r", failing);
  ASSERT_NE(file, nullptr);
  NoteFile note;
  EXPECT_EQ(ReadNoteLine(file, note), -1);
  EXPECT_TRUE(std::ferror(file));
  std::fclose(file);
}

TEST(NoteLine, LfOnlyAndCrLfVersionsOfOnePieceReadTheSame) {
  const std::string crlf = NoteFileBytes({{2, 3}, {7, 6}}, 9, 8, "8d8r8m8f8s8l8t8u8v|");
  std::string lf;
  for (char c : crlf)
    if (c != '\r') lf += c;
  const NoteFile a = ReadNote(crlf), b = ReadNote(lf);
  ASSERT_EQ(a.length, b.length);
  EXPECT_EQ(std::string(a.text, a.length + 1), std::string(b.text, b.length + 1));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.keySig[i], b.keySig[i]);
}

// The format's bytes, line by line: the count is one less than the pairs, which follow as given.
TEST(NoteWriter, WritesTheHeaderAndTheNoteLineEachEndedByCrLf) {
  EXPECT_EQ(NoteFileBytes({{2, 3}, {7, -6}}, 9, 8, "8d|"), "1\r\n2\r\n3\r\n7\r\n-6\r\n9\r\n8\r\n8d|\r\n");
  EXPECT_EQ(NoteFileBytes({{0, 0}}, 4, 4,
                          "\xAB"
                          "4d|"),
            "0\r\n0\r\n0\r\n4\r\n4\r\n\xAB"
            "4d|\r\n");
}

// A note file made in memory, written and read back: the same header, its pairs counted as the
// reader counts them, the same text with its "@" ends.
TEST(NoteWriter, ANoteFileMadeInMemoryReadsBackAsItWasMade) {
  const struct {
    const char* name;
    std::vector<KeyPair> alterations;  // code per step
    int meterNum, meterDen;
    std::string text;
    int pairs;  // what the file lists
  } cases[] = {
      {"NoKeySignature", {}, 4, 4, "4d4r4m4f|", 1},
      {"TwoSteps", {{3, 1}, {6, 5}}, 9, 8, "8d8r8m8f8s8l8t8u8v|", 2},
      {"EveryStep", {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {7, 5}, {8, 6}}, 2, 4, "4d4r|", 7},
      {"MarksAndLabels",
       {{7, 4}},
       4,
       4,
       "{4d4r[1.\"4m4f}\xAB"
       "1d|\xBB",
       1},
  };
  for (const auto& c : cases) {
    NoteFile made;
    for (const auto& [code, step] : c.alterations) made.keySig[step] = code;
    made.meterNum = c.meterNum;
    made.meterDen = c.meterDen;
    EXPECT_EQ(SetNoteText(made, c.text).limit, NoteTextLimit::None) << c.name;
    EXPECT_EQ(made.Text(), c.text) << c.name;
    EXPECT_EQ(static_cast<int>(KeyPairs(made).size()), c.pairs) << c.name;

    ReadFaults faults;
    const NoteFile read = ReadNote(NoteFileBytes(made), &faults);
    EXPECT_FALSE(faults.tooManyKeys || faults.noteLineFailed) << c.name;
    EXPECT_EQ(read.keyCount, c.pairs - 1) << c.name;
    for (int i = 0; i < kNoteSteps; ++i) EXPECT_EQ(read.keySig[i], made.keySig[i]) << c.name << " step " << i;
    EXPECT_EQ(read.meterNum, c.meterNum) << c.name;
    EXPECT_EQ(read.meterDen, c.meterDen) << c.name;
    ASSERT_EQ(read.length, made.length) << c.name;
    EXPECT_EQ(std::string(read.text, read.length + 1), std::string(made.text, made.length + 1)) << c.name;
  }
}

// A note text made in memory (an imported score's) fits where a note file's line would, or is
// refused whole: the line holds the text and its line end; the bar table the bar symbols, the
// segno and the to-coda marks.
TEST(NoteWriter, ATextPastTheNoteLineOrTheBarTableIsRefusedNotCut) {
  const std::string bars(kMaxBars, '|');
  const struct {
    const char* name;
    std::string text;
    NoteTextLimit limit;
    int count;
  } cases[] = {
      {"LineAtTheLimit", std::string(kMaxNoteLen - 1, '4'), NoteTextLimit::None, 0},
      {"LineOnePast", std::string(kMaxNoteLen, '4'), NoteTextLimit::LineLength, kMaxNoteLen + 1},
      {"BarsAtTheLimit", bars, NoteTextLimit::None, 0},
      {"BarsOnePast", bars + "!", NoteTextLimit::Bars, kMaxBars + 1},
      {"SegnoCountsAsABar", bars + "\xAB", NoteTextLimit::Bars, kMaxBars + 1},
      {"ToCodaCountsAsABar", "\xBB" + bars, NoteTextLimit::Bars, kMaxBars + 1},
      {"TheLineBeforeTheBars", std::string(kMaxNoteLen, '|'), NoteTextLimit::LineLength, kMaxNoteLen + 1},
  };
  for (const auto& c : cases) {
    const NoteTextFit fit = CheckNoteText(c.text);
    EXPECT_EQ(fit.limit, c.limit) << c.name;
    NoteFile note;
    SetNoteText(note, "4d|");
    const NoteTextFit set = SetNoteText(note, c.text);
    EXPECT_EQ(set.limit, c.limit) << c.name;
    if (c.limit == NoteTextLimit::None) {
      EXPECT_EQ(note.Text(), c.text) << c.name;
      continue;
    }
    EXPECT_EQ(fit.count, c.count) << c.name;
    EXPECT_EQ(fit.most, c.limit == NoteTextLimit::Bars ? kMaxBars : kMaxNoteLen) << c.name;
    EXPECT_EQ(note.length, -1) << c.name;  // the text before is gone, and nothing of this one stored
    EXPECT_EQ(note.Text(), "") << c.name;
  }
}

}  // namespace
