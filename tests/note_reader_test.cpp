// Reading note files: header lines, key signatures, the note line and its "@" ends, the messages.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/NuvTest.h"

namespace {

struct ReadCase {
  const char* name;
  std::string file;
  int keyCount;
  std::array<int, 8> keySig;
  int meterNum, meterDen;
  int noteLen;
  std::string noteText;  // the first noteLen + 1 bytes, both "@" included; empty when noteLen is -1
  std::vector<std::string> messages;
};

const std::string kLine10 = "4D4R|4M4F|";  // ten characters

// What the usul identification then says of these files: nothing measured (a failed or empty note
// line), a measure of no whole number of beats, a measure of one quarter note (no usul has one beat).
const std::string kNothingMeasured =
    "Nota hatalı ya da birden fazla usûl\ngeçişi (ikiden fazla farklı usûl)\nvar. Lütfen yazılımı kapatınız "
    "veya\nkudümsüz olarak icra ediniz.\n(0. usûl, önceki ikisinden farklı)";
const std::string kNoWholeBeats = "Ağır ölçü hatası var.\nLütfen yazılımı kapatınız!\n(Bkz.: 0. usûl)";
const std::string kOneBeat =
    "Nota hatalı ya da ölçüler Türk\nMusikîsi usûllerinden farklı.\nLütfen yazılımı kapatınız veya"
    "\nkudümsüz olarak icra ediniz.\n(0. usûlün toplam ika değeri 1)";
const std::string kUnreadable = "Nota dosyası çok büyük ya da okunamadı.\n";

std::vector<ReadCase> ReadCases() {
  return {
      {"EmptyKeySignatureHasOnePair", "0\r\n0\r\n0\r\n9\r\n8\r\n4D4R|\r\n", 0, {}, 9, 8, 6, "4D4R|@@", {}},
      {"CountTwoReadsThreePairs",
       "2\r\n3\r\n1\r\n6\r\n5\r\n8\r\n9\r\n4\r\n4\r\n4D|\r\n",
       2,
       {0, 3, 8, 0, 0, 6, 0, 0},
       4,
       4,
       4,
       "4D|@@",
       {kOneBeat}},
      // Only two pairs written: the numerator becomes the third code, the text line the denominator.
      {"CountTwoWithTwoPairsShiftsTheHeader",
       "2\r\n3\r\n1\r\n6\r\n5\r\n4\r\n4\r\n4D|\r\n",
       2,
       {0, 3, 0, 0, 4, 6, 0, 0},
       4,
       0,
       -1,
       "",
       {kUnreadable, kNothingMeasured}},
      {"CountEightWarnsAndReadsNinePairs",
       "8\r\n1\r\n0\r\n2\r\n1\r\n3\r\n2\r\n4\r\n3\r\n5\r\n4\r\n6\r\n5\r\n7\r\n6\r\n8\r\n7\r\n2\r\n8\r\n3\r\n8\r\n4D|"
       "\r\n",
       8,
       {8, 2, 3, 4, 5, 6, 7, 0},
       3,
       8,
       4,
       "4D|@@",
       {"Donanımda hata var.\n"}},
      {"StepsFoldIntoSevenIndexes",
       "3\r\n1\r\n8\r\n2\r\n14\r\n3\r\n-1\r\n4\r\n-7\r\n4\r\n4\r\n4D|\r\n",
       3,
       {4, 1, 0, 0, 0, 0, 3, 0},
       4,
       4,
       4,
       "4D|@@",
       {kOneBeat}},
      {"HeaderLinesTakeDigitsAndMinus",
       "0\r\n-4\r\n4-\r\n 9 \r\n9/8\r\n4D|\r\n",
       0,
       {0, 0, 0, -4, 0, 0, 0, 0},
       9,
       98,
       4,
       "4D|@@",
       {kNoWholeBeats}},
      {"HeaderValuesWrapAt32Bits",
       "0\r\n0\r\n0\r\n99999999999\r\n-12.5a\r\n4D|\r\n",
       0,
       {},
       1215752191,
       -125,
       4,
       "4D|@@",
       {kNoWholeBeats}},
      {"CrLfLine", "0\r\n0\r\n0\r\n4\r\n4\r\n" + kLine10 + "\r\n", 0, {}, 4, 4, 11, kLine10 + "@@", {}},
      {"LfOnlyLineKeepsItsLastCharacter", "0\n0\n0\n4\n4\n" + kLine10 + "\n", 0, {}, 4, 4, 11, kLine10 + "@@", {}},
      {"LastLineWithoutLineFeed", "0\r\n0\r\n0\r\n4\r\n4\r\n" + kLine10, 0, {}, 4, 4, 11, kLine10 + "@@", {}},
      {"EmptyNoteLineFails", "0\r\n0\r\n0\r\n4\r\n4\r\n\n", 0, {}, 4, 4, -1, "", {kUnreadable, kNothingMeasured}},
      // A line of just CR LF is a text with nothing in it, not a failed line.
      {"CrLfLineWithNothingInIt", "0\r\n0\r\n0\r\n4\r\n4\r\n\r\n", 0, {}, 4, 4, 1, "@@", {kNothingMeasured}},
      {"FileEndingInTheHeader", "0\r\n0\r\n0\r\n9", 0, {}, 9, 0, -1, "", {kUnreadable, kNothingMeasured}},
      // A header line holds at most 4096 characters, its carriage return included; a longer one is
      // refused as a line that cannot be read, and the file is read no further.
      {"HeaderLineAtTheLimit",
       "0\r\n0\r\n0\r\n" + std::string(4094, ' ') + "4\r\n4\r\n4D|\r\n",
       0,
       {},
       4,
       4,
       4,
       "4D|@@",
       {kOneBeat}},
      {"HeaderLineOnePastFails",
       "0\r\n0\r\n0\r\n" + std::string(4095, ' ') + "4\r\n4\r\n4D|\r\n",
       0,
       {},
       0,
       0,
       -1,
       "",
       {kUnreadable, kNothingMeasured}},
      {"KeyLineFarPastFails",
       "1\r\n3\r\n1\r\n" + std::string(20000, '7') + "\r\n2\r\n4\r\n4\r\n4D|\r\n",
       1,
       {0, 3, 0, 0, 0, 0, 0, 0},
       0,
       0,
       -1,
       "",
       {kUnreadable, kNothingMeasured}},
      {"HugeCountStopsAtTheEndOfTheFile",
       "2000000000\r\n1\r\n1\r\n",
       2000000000,
       {0, 1, 0, 0, 0, 0, 0, 0},
       0,
       0,
       -1,
       "",
       {"Donanımda hata var.\n", kUnreadable, kNothingMeasured}},
  };
}

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, FillsThePlayerState) {
  const ReadCase& c = GetParam();
  DialogSession session;
  session.Read(c.file);
  const CNuvDlg& dlg = session.dlg;
  EXPECT_EQ(dlg.m_score.note.keyCount, c.keyCount);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dlg.m_score.note.keySig[i], c.keySig[i]) << "key signature index " << i;
    EXPECT_EQ(dlg.m_renderer.articulation.curAlter[i], c.keySig[i]) << "alteration index " << i;
  }
  EXPECT_EQ(dlg.m_score.note.meterNum, c.meterNum);
  EXPECT_EQ(dlg.m_score.note.meterDen, c.meterDen);
  EXPECT_EQ(dlg.m_score.note.length, c.noteLen);
  if (c.noteLen > 0) {
    EXPECT_EQ(std::string(dlg.m_score.note.text, c.noteLen + 1), c.noteText);
  }
  EXPECT_EQ(session.MessageTexts(), c.messages);
  for (const ShownMessage& message : session.user.Messages()) {
    EXPECT_EQ(message.caption, "Nuv: Nota oku");
    EXPECT_EQ(message.type, MB_ICONERROR);
  }
  EXPECT_EQ(dlg.m_fileLoaded, true);
}

INSTANTIATE_TEST_SUITE_P(NoteFiles, ReadTest, testing::ValuesIn(ReadCases()),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Long lines at the limit, with each kind of line end: a line of up to kMaxNoteLen characters before
// its line feed (a carriage return counted) is read whole; a longer one is refused, never cut.
TEST(NoteLine, LinesUpToTheLimitAreReadWholeAndLongerOnesRefused) {
  struct Case {
    const char* name;
    int characters;   // before the line end
    const char* end;  // the line end: CR LF, LF alone, or none (the file's last line)
    int noteLen;      // -1: refused
  };
  const Case cases[] = {
      {"LongerThanTheOldLimit", 1500, "\r\n", 1501},
      {"CrLfAtTheLimit", kMaxNoteLen - 1, "\r\n", kMaxNoteLen},
      {"CrLfOnePast", kMaxNoteLen, "\r\n", -1},
      // Without a carriage return the line's characters all count, and the first "@" comes after them.
      {"LfAtTheLimit", kMaxNoteLen, "\n", kMaxNoteLen + 1},
      {"LfOnePast", kMaxNoteLen + 1, "\n", -1},
      {"LastLineAtTheLimit", kMaxNoteLen, "", kMaxNoteLen + 1},
      {"LastLineOnePast", kMaxNoteLen + 1, "", -1},
      {"FarPast", 3 * kMaxNoteLen, "\r\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line;
    for (int i = 0; i < c.characters; ++i) line += static_cast<char>('a' + i % 26);
    DialogSession session;
    std::string title;
    session.QueueRead("0\r\n0\r\n0\r\n4\r\n4\r\n" + line + c.end);
    session.user.Do([&title](HeadlessWindowSystem& user) { title = user.TopTitle(); });
    session.Run();
    const CNuvDlg& dlg = session.dlg;
    ASSERT_EQ(dlg.m_score.note.length, c.noteLen);
    if (c.noteLen < 0) {
      EXPECT_EQ(session.MessageTexts(), (std::vector<std::string>{kUnreadable, kNothingMeasured}));
      EXPECT_EQ(title, "Nuv - [boş]");
      EXPECT_EQ(dlg.m_score.bars.count, 0);
      continue;
    }
    EXPECT_EQ(std::string(dlg.m_score.note.text, c.characters), line);
    EXPECT_EQ(std::string(dlg.m_score.note.text + dlg.m_score.note.length - 1, 2), "@@");
    EXPECT_EQ(title, "Nuv - piece.nta");
  }
}

TEST(ReadCommand, CancellingTheFileDialogChangesNothing) {
  DialogSession session;
  session.user.Press(IDC_READ);
  session.user.CancelFile();
  session.user.Do([](HeadlessWindowSystem& user) { EXPECT_EQ(user.TopTitle(), "Nuv"); });
  session.Run();
  EXPECT_EQ(session.dlg.m_fileLoaded, false);
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_TRUE(session.user.ScriptErrors().empty());
}

TEST(ReadCommand, AsksForNoteFiles) {
  DialogSession session;
  session.user.Press(IDC_READ);
  session.user.CancelFile();
  session.Run();
  ASSERT_EQ(session.user.FileDialogs().size(), 1u);
  const FileDialogRequest& request = session.user.FileDialogs()[0];
  EXPECT_TRUE(request.open);
  EXPECT_EQ(request.defaultExtension, "nta");
  EXPECT_EQ(request.filter.rfind("Desteklenen notalar (*.nta ", 0), 0u);
  EXPECT_EQ(request.flags & OFN_HIDEREADONLY, OFN_HIDEREADONLY);
}

TEST(ReadCommand, TitleShowsTheFileNameWithoutItsFolder) {
  DialogSession session;
  session.QueueRead(NoteFileBytes({{0, 0}}, 4, 4, "4D4R|"), "piece.nta");
  session.user.Do([](HeadlessWindowSystem& user) { EXPECT_EQ(user.TopTitle(), "Nuv - piece.nta"); });
  session.Run();
}

TEST(ReadCommand, FailedNoteLineShowsEmptyTitleAndStillCountsAsLoaded) {
  DialogSession session;
  session.QueueRead("0\r\n0\r\n0\r\n4\r\n4\r\n\n");
  session.user.Do([](HeadlessWindowSystem& user) { EXPECT_EQ(user.TopTitle(), "Nuv - [boş]"); });
  session.Run();
  EXPECT_EQ(session.dlg.m_fileLoaded, true);
  EXPECT_EQ(session.dlg.m_score.note.length, -1);
}

TEST(ReadCommand, FileThatCannotBeOpenedChangesNothing) {
  DialogSession session;
  session.user.Press(IDC_READ);
  session.user.AnswerFile(session.dir.Path() + "/missing.nta");
  session.user.Do([](HeadlessWindowSystem& user) { EXPECT_EQ(user.TopTitle(), "Nuv"); });
  session.Run();
  ASSERT_EQ(session.user.Messages().size(), 1u);
  EXPECT_EQ(session.user.Messages()[0].text, "Nota dosyası açılamadı.\n");
  EXPECT_EQ(session.user.Messages()[0].caption, "Nuv: Nota oku");
  EXPECT_EQ(session.user.Messages()[0].type, MB_ICONERROR);
  EXPECT_EQ(session.dlg.m_fileLoaded, false);
}

TEST(ReadCommand, ReadOnlyFileIsRead) {
  DialogSession session;
  const std::string path = session.dir.Write("locked.nta", NoteFileBytes({{0, 0}}, 4, 4, "4D4R|"));
  chmod(path.c_str(), 0444);
  session.user.Press(IDC_READ);
  session.user.AnswerFile(path);
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_EQ(session.dlg.m_score.note.length, 6);
}

TEST(ReadCommand, SecondFileReplacesTheFirstKeySignature) {
  DialogSession session;
  session.QueueRead(NoteFileBytes({{3, 1}, {6, 5}, {8, 2}}, 4, 4, "4D|"), "first.nta");
  session.QueueRead(NoteFileBytes({{7, 6}}, 9, 8, "8D|"), "second.nta");
  session.Run();
  const std::array<int, 8> expected = {0, 0, 0, 0, 0, 0, 7, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(session.dlg.m_score.note.keySig[i], expected[i]) << i;
    EXPECT_EQ(session.dlg.m_renderer.articulation.curAlter[i], expected[i]) << i;
  }
  EXPECT_EQ(session.dlg.m_score.note.meterNum, 9);
}

}  // namespace
