// The note file on its own: how much of a line the reader takes, its "@" ends, LF and CR LF lines;
// the writer's bytes read back as they were written; a note text made in memory refused past the
// note line's and the bar table's limits, never cut.
#include <algorithm>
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

namespace {

// --- The trailer: lines of settings after the note line ---

const std::string kPlainPiece = NoteFileBytes({{3, 1}}, 9, 8, "8d8r8m8f8s8l8t8u8v|");

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

NoteTrailer EveryKey() {
  return {.usul1 = "Aksak",
          .usul2 = "Sofyan",
          .tempo1 = 120,
          .tempo2 = 90,
          .meter2 = TrailerMeter{4, 4},
          .aheng = "Mansur",
          .inst1 = "Ney",
          .inst2 = "Kanun",
          .volume1 = 100,
          .volume2 = 80,
          .kudumVolume = 0,
          .title = "Uzzal Pesrev",
          .composer = "Tanb\xFBri Cemil",
          .makam = "Uzzal",
          .form = "Pe\xFErev",
          .source = "TRT 123",
          .unknown = {}};
}

const std::string kEveryKeyLines =
    "usul1=Aksak\r\nusul2=Sofyan\r\ntempo1=120\r\ntempo2=90\r\nmeter2=4/4\r\naheng=Mansur\r\ninst1=Ney\r\n"
    "inst2=Kanun\r\nvolume1=100\r\nvolume2=80\r\nkudumvolume=0\r\ntitle=Uzzal Pesrev\r\n"
    "composer=Tanb\xFBri Cemil\r\nmakam=Uzzal\r\nform=Pe\xFErev\r\nsource=TRT 123\r\n";

// Whatever follows the note line, the note reads as it does without it; the trailer keeps what its
// lines say, a damaged line is passed over and the first one told.
TEST(NoteTrailer, ReadsItsLinesAndNeverStopsTheNote) {
  const struct {
    const char* name;
    std::string after;  // the bytes after the note line
    NoteTrailer trailer;
    TrailerFault fault;
    int line;
  } cases[] = {
      {"Absent", "", {}, TrailerFault::None, 0},
      {"EveryKey", kEveryKeyLines, EveryKey(), TrailerFault::None, 0},
      {"UnknownKeysKept",
       "colour=blue\r\nusul1=Aksak\r\nTempo1=90\r\n",
       {.usul1 = "Aksak", .unknown = {{"colour", "blue"}, {"Tempo1", "90"}}},
       TrailerFault::None,
       0},
      {"DamagedLinesPassedOverTheFirstTold",
       "tempo1=90\r\nnonsense\r\ntempo2=fast\r\nvolume1=80\r\n",
       {.tempo1 = 90, .volume1 = 80},
       TrailerFault::NotASetting,
       2},
      {"ABadValueKeepsTheEarlierLine", "tempo1=90\r\ntempo1=-5\r\n", {.tempo1 = 90}, TrailerFault::BadValue, 2},
      {"ALaterLineReplaces", "tempo1=90\r\ntempo1=60\r\n", {.tempo1 = 60}, TrailerFault::None, 0},
      {"NumbersAreDigitsOnly", "volume1= 80\r\nvolume2=1234567890\r\n", {}, TrailerFault::BadValue, 1},
      {"MeterIsTwoNumbers",
       "meter2=4\r\nmeter2=9/8\r\nmeter2=/8\r\n",
       {.meter2 = TrailerMeter{9, 8}},
       TrailerFault::BadValue,
       1},
      {"NothingBeforeTheEquals", "=5\r\nusul2=Sofyan\r\n", {.usul2 = "Sofyan"}, TrailerFault::NotASetting, 1},
      {"CrOnlyLines", "usul1=Aksak\rtempo1=120\r", {.usul1 = "Aksak", .tempo1 = 120}, TrailerFault::None, 0},
      {"LfOnlyAndBlankLines", "\nusul1=Aksak\n\n\r\n", {.usul1 = "Aksak"}, TrailerFault::None, 0},
      {"NoFinalLineEnd", "usul1=Aksak\r\ntempo1=120", {.usul1 = "Aksak", .tempo1 = 120}, TrailerFault::None, 0},
      {"ValuesKeepTheirBytes",
       "title=\xDE"
       "arki = Hicaz\r\nusul1=\r\n",
       {.usul1 = "",
        .title = "\xDE"
                 "arki = Hicaz"},
       TrailerFault::None,
       0},
      {"ALineTooLongEndsTheTrailer",
       "usul1=Aksak\r\ntitle=" + std::string(kMaxHeaderLine, 'x') + "\r\ntempo1=90\r\n",
       {.usul1 = "Aksak"},
       TrailerFault::LineTooLong,
       2},
      {"LinesPastTheMostAreNotRead",
       Repeat("usul1=Aksak\r\n", kMaxTrailerLines) + "tempo1=90\r\n",
       {.usul1 = "Aksak"},
       TrailerFault::TooManyLines,
       kMaxTrailerLines + 1},
  };
  const NoteFile plain = ReadNote(kPlainPiece);
  for (const auto& c : cases) {
    ReadFaults faults;
    TrailerRead read;
    const NoteFile note = ReadNote(kPlainPiece + c.after, &faults, &read);
    EXPECT_FALSE(faults.tooManyKeys || faults.noteLineFailed) << c.name;
    EXPECT_EQ(note.keyCount, plain.keyCount) << c.name;
    for (int i = 0; i < kNoteSteps; ++i) EXPECT_EQ(note.keySig[i], plain.keySig[i]) << c.name;
    EXPECT_EQ(note.meterNum, plain.meterNum) << c.name;
    EXPECT_EQ(note.meterDen, plain.meterDen) << c.name;
    EXPECT_EQ(note.Text(), plain.Text()) << c.name;
    EXPECT_EQ(note.length, plain.length) << c.name;
    EXPECT_TRUE(note.trailer == c.trailer) << c.name << ": " << TrailerBytes(note.trailer);
    EXPECT_EQ(read.fault, c.fault) << c.name;
    EXPECT_EQ(read.line, c.line) << c.name;
    // The plain reader stops at the note line.
    EXPECT_TRUE(ReadNote(kPlainPiece + c.after).trailer == NoteTrailer{}) << c.name;
  }
}

// After a note line that failed, its rest would be taken for settings: no trailer is read.
TEST(NoteTrailer, NoneAfterAFailedNoteLine) {
  const std::string header = "0\r\n0\r\n0\r\n4\r\n4\r\n";
  const struct {
    const char* name;
    std::string noteLine;
    NoteTrailer trailer;
  } cases[] = {
      {"EmptyLineFails", "\n", {}},
      {"TooLongFails", std::string(kMaxNoteLen + 1, '4') + "\r\n", {}},
      {"NothingButCrLfIsANoteLine", "\r\n", EveryKey()},
  };
  for (const auto& c : cases) {
    TrailerRead read;
    const NoteFile note = ReadNote(header + c.noteLine + kEveryKeyLines, nullptr, &read);
    EXPECT_TRUE(note.trailer == c.trailer) << c.name << ": " << TrailerBytes(note.trailer);
    EXPECT_EQ(read.fault, TrailerFault::None) << c.name;
  }
}

// A stream that fails in the trailer keeps the lines before the fault and tells it; the note stays.
TEST(NoteTrailer, ReadErrorKeepsTheLinesBefore) {
  struct Source {
    std::string bytes = kPlainPiece + "usul1=Aksak\r\ntempo1=1";
    size_t at = 0;
  } source;
  cookie_io_functions_t failing = {};
  failing.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    if (s->at == s->bytes.size()) return -1;
    const size_t n = std::min(size, s->bytes.size() - s->at);
    std::memcpy(buf, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<ssize_t>(n);
  };
  FILE* file = fopencookie(&source, "r", failing);
  ASSERT_NE(file, nullptr);
  NoteFile note;
  const ReadFaults faults = ReadNoteFile(file, note);
  const TrailerRead read = ReadNoteTrailer(file, note);
  std::fclose(file);
  EXPECT_FALSE(faults.noteLineFailed);
  EXPECT_EQ(note.Text(), "8d8r8m8f8s8l8t8u8v|");
  EXPECT_TRUE(note.trailer == NoteTrailer{.usul1 = "Aksak"}) << TrailerBytes(note.trailer);
  EXPECT_EQ(read.fault, TrailerFault::ReadError);
  EXPECT_EQ(read.line, 2);
}

// The writer puts the trailer after the note line, whose bytes and the header's stay as a file
// without one has them, and it reads back as it was.
TEST(NoteTrailer, WrittenAfterTheNoteLineAndReadBack) {
  NoteTrailer unknownToo = EveryKey();
  unknownToo.unknown = {{"colour", "blue"}, {"x", ""}};
  NoteTrailer lineEnds;
  lineEnds.title = "a\r\nb\rc";
  const struct {
    const char* name;
    NoteTrailer trailer;
    std::string lines;  // what is written after the note line
    NoteTrailer readBack;
  } cases[] = {
      {"None", {}, "", {}},
      {"EveryKey", EveryKey(), kEveryKeyLines, EveryKey()},
      {"UnknownKeysAfterTheKnown", unknownToo, kEveryKeyLines + "colour=blue\r\nx=\r\n", unknownToo},
      {"LineEndsInAValueWrittenAsBlanks", lineEnds, "title=a  b c\r\n", NoteTrailer{.title = "a  b c"}},
  };
  for (const auto& c : cases) {
    NoteFile made;
    made.keySig[1] = 3;
    made.meterNum = 9;
    made.meterDen = 8;
    SetNoteText(made, "8d8r8m8f8s8l8t8u8v|");
    made.trailer = c.trailer;
    const std::string bytes = NoteFileBytes(made);
    EXPECT_EQ(bytes, kPlainPiece + c.lines) << c.name;
    TrailerRead read;
    const NoteFile back = ReadNote(bytes, nullptr, &read);
    EXPECT_EQ(read.fault, TrailerFault::None) << c.name;
    EXPECT_TRUE(back.trailer == c.readBack) << c.name << ": " << TrailerBytes(back.trailer);
  }
}

}  // namespace
