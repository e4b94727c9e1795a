// The usul selectors: the families the identification found offered in them, the second metronome,
// the three messages with their numbers, and the selectors' entries made catalogue indices for the walk.
#include <climits>
#include <string>
#include <vector>

#include "support/NuvTest.h"

namespace {

struct Selector {
  std::vector<std::string> entries;
  int current;
  std::string text;  // the edit field
};

const Selector kNoKudumOnly = {{"Kudüm yok"}, 0, "Kudüm yok"};
const Selector kEmpty = {{}, -1, ""};
const Selector kNineBeats = {
    {"Aksak (Çifte Sofyan)", "Evfer", "Raks aksağı", "Oynak", "Mürekkeb Semâî", "Kudüm yok"}, 5, "Listeden seçiniz"};

struct IdentifyCase {
  const char* name;
  int meterNum, meterDen;
  std::string text;
  Selector usul1, usul2;
  int usulIndex1, usulIndex2;  // the bar table's usul1 and usul2 afterwards
  UINT tempo2;
  std::vector<std::string> messages;
};

std::vector<IdentifyCase> IdentifyCases() {
  return {
      {"FourFour", 4, 4, "4D4R4M4F|2D2R|", {{"Sofyan", "Kudüm yok"}, 0, "Sofyan"}, kEmpty, 2, -1, 0, {}},
      {"NineEight", 9, 8, "8D8R8M8F8S8L8T8d8r|8D8R8M8F8S8L8T8d8r|", kNineBeats, kEmpty, 10, -1, 0, {}},
      {"TwoFour", 2, 4, "4D4R|", {{"Nîm Sofyan", "Kudüm yok"}, 0, "Nîm Sofyan"}, kEmpty, 0, -1, 0, {}},
      {"SixEightFamilyOfTwo",
       6,
       8,
       "8D8R8M8F8S8L|",
       {{"Yürük/Sengin Semâî", "Mürekkeb Nîm Sofyan", "Kudüm yok"}, 2, "Listeden seçiniz"},
       kEmpty,
       4,
       -1,
       0,
       {}},
      {"DottedQuarterInEighths", 3, 8, "4D.|", {{"Semâî", "Kudüm yok"}, 0, "Semâî"}, kEmpty, 1, -1, 0, {}},
      {"DottedQuarterInQuartersIsNoWholeBeat", 3, 4, "4D.|", kNoKudumOnly, kNoKudumOnly, 192, -1, 0, {MessageB(0)}},
      {"OneBeatHasNoUsul", 1, 4, "4D|", kNoKudumOnly, kNoKudumOnly, 1, -1, 0, {MessageC(0, 1)}},
      {"EightyEightBeats",
       88,
       8,
       Repeat("1D", 11) + "|",
       {{"Darb-i Fetih", "Kudüm yok"}, 0, "Darb-i Fetih"},
       kEmpty,
       51,
       -1,
       0,
       {}},
      {"EightyNineBeats", 89, 8, Repeat("1D", 11) + "8D|", kNoKudumOnly, kNoKudumOnly, 89, -1, 0, {MessageC(0, 89)}},
      {"TwoUsuls",
       4,
       4,
       "1D|4D4R4M|1D|",
       {{"Sofyan", "Kudüm yok"}, 0, "Sofyan"},
       {{"Semâî", "Kudüm yok"}, 0, "Semâî"},
       2,
       1,
       90,
       {}},
      {"TwoUsulsBothToChoose",
       8,
       8,
       "1D|1D8D|",
       {{"Düyek", "Müsemmen (Katikofti)", "Kudüm yok"}, 2, "Listeden seçiniz"},
       kNineBeats,
       8,
       10,
       90,
       {}},
      {"SecondUsulIsNoWholeBeat",
       4,
       4,
       "1D|1D|4D8R|",
       {{"Sofyan", "Kudüm yok"}, 0, "Sofyan"},
       kNoKudumOnly,
       2,
       192,
       0,
       {MessageB(2)}},
      {"SecondUsulOfSeventeenBeats",
       4,
       4,
       "4D4R4M4F|1D1D1D1D4D|",
       {{"Sofyan", "Kudüm yok"}, 0, "Sofyan"},
       kNoKudumOnly,
       2,
       17,
       0,
       {MessageC(1, 17)}},
      // The number is the position of the bar line after which the third value begins.
      {"ThirdMeasureValue", 4, 4, "2D|4D|8D|", kNoKudumOnly, kNoKudumOnly, -1, 32, 0, {MessageA(5)}},
      {"NoBarSymbol", 4, 4, "4D4R", kNoKudumOnly, kNoKudumOnly, -1, -1, 0, {MessageA(0)}},
      {"DenominatorZero", 4, 0, "1D|", kNoKudumOnly, kNoKudumOnly, 0, -1, 0, {MessageC(0, 0)}},
      {"NegativeDenominator", 4, -4, "1D|", kNoKudumOnly, kNoKudumOnly, -4, -1, 0, {MessageC(0, -4)}},
      {"NegativeRemainderIsNoWholeBeat", 4, -4, "4D.|", kNoKudumOnly, kNoKudumOnly, -192, -1, 0, {MessageB(0)}},
      // 128 × 2^24 is 2^31: the 32-bit product wraps to -2^31, a multiple of 128.
      {"ProductWrapsAt32Bits",
       4,
       16777216,
       "1D|",
       kNoKudumOnly,
       kNoKudumOnly,
       -16777216,
       -1,
       0,
       {MessageC(0, -16777216)}},
  };
}

void PrintTo(const IdentifyCase& c, std::ostream* out) { *out << c.name; }

void ExpectSelector(const HeadlessWindowSystem& user, int controlId, const Selector& expected) {
  EXPECT_EQ(Entries(user, controlId), expected.entries) << "selector " << controlId;
  ASSERT_NE(user.Control(controlId), nullptr);
  EXPECT_EQ(user.Control(controlId)->curSel, expected.current) << "selector " << controlId;
  EXPECT_EQ(Text(user, controlId), expected.text) << "selector " << controlId;
}

class IdentifyTest : public testing::TestWithParam<IdentifyCase> {};

TEST_P(IdentifyTest, FillsTheSelectors) {
  const IdentifyCase& c = GetParam();
  DialogSession session;
  session.QueueRead(NoteFileBytes({{0, 0}}, c.meterNum, c.meterDen, c.text));
  session.user.Do([&](HeadlessWindowSystem& user) {
    ExpectSelector(user, IDC_USUL1, c.usul1);
    ExpectSelector(user, IDC_USUL2, c.usul2);
    EXPECT_EQ(Text(user, IDC_TEMPO2), std::to_string(c.tempo2));
  });
  session.Run();
  EXPECT_EQ(session.dlg.m_identification.usuls[0].stageValue, c.usulIndex1);
  EXPECT_EQ(session.dlg.m_identification.usuls[1].stageValue, c.usulIndex2);
  EXPECT_EQ(session.dlg.m_tempo2, c.tempo2);
  EXPECT_EQ(session.MessageTexts(), c.messages);
  for (const ShownMessage& message : session.user.Messages()) {
    EXPECT_EQ(message.caption, "Nuv: Nota oku");
    EXPECT_EQ(message.type, MB_ICONERROR);
  }
  EXPECT_TRUE(session.user.ScriptErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(Pieces, IdentifyTest, testing::ValuesIn(IdentifyCases()),
                         [](const testing::TestParamInfo<IdentifyCase>& info) { return info.param.name; });

// Only a found usul shows the stored values again; a failure leaves the user's edits in the fields.
TEST(IdentifyUsuls, ShowsTheStoredValuesOnlyWhenTheUsulsWereFound) {
  struct Case {
    const char* name;
    int meterDen;
    std::string text;
    std::string tempo1Shown;
  };
  const std::vector<Case> cases = {
      {"OneUsul", 4, "1D|", "90"},
      {"TwoUsuls", 4, "1D|4D4R4M|", "90"},
      {"MessageA", 4, "2D|4D|8D|", "120"},
      {"MessageBFirst", 4, "4D.|", "120"},
      {"MessageCFirst", 4, "4D|", "120"},
      {"MessageBSecond", 4, "1D|4D.|", "120"},
      {"MessageCSecond", 4, "1D|4D|", "120"},
  };
  for (const Case& c : cases) {
    DialogSession session;
    session.user.Type(IDC_TEMPO1, "120");
    session.QueueRead(NoteFileBytes({{0, 0}}, 4, c.meterDen, c.text));
    session.user.Do([&](HeadlessWindowSystem& user) { EXPECT_EQ(Text(user, IDC_TEMPO1), c.tempo1Shown) << c.name; });
    session.Run();
  }
}

TEST(IdentifyUsuls, EachReadReplacesTheSelectorsAndTheSecondMetronome) {
  DialogSession session;
  session.QueueRead(NoteFileBytes({{0, 0}}, 4, 4, "1D|4D4R4M|"), "two.nta");
  session.user.Do([](HeadlessWindowSystem& user) { EXPECT_EQ(Text(user, IDC_TEMPO2), "90"); });
  // A failure keeps the second metronome as it was, and both selectors offer only "Kudüm yok".
  session.QueueRead(NoteFileBytes({{0, 0}}, 4, 4, "4D|"), "failing.nta");
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_EQ(session.dlg.m_tempo2, 90u);
    EXPECT_EQ(Text(user, IDC_TEMPO2), "90");
    ExpectSelector(user, IDC_USUL1, kNoKudumOnly);
    ExpectSelector(user, IDC_USUL2, kNoKudumOnly);
  });
  // One usul: the second selector keeps no entry at all, and the second metronome is 0.
  session.QueueRead(NoteFileBytes({{0, 0}}, 9, 8, "8D8R8M8F8S8L8T8d8r|"), "one.nta");
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_EQ(session.dlg.m_tempo2, 0u);
    EXPECT_EQ(Text(user, IDC_TEMPO2), "0");
    ExpectSelector(user, IDC_USUL1, kNineBeats);
    ExpectSelector(user, IDC_USUL2, kEmpty);
  });
  session.Run();
  EXPECT_EQ(session.MessageTexts(), std::vector<std::string>{MessageC(0, 1)});
}

TEST(IdentifyUsuls, FailedNoteLineIsReportedWithNothingToPlay) {
  DialogSession session;
  session.QueueRead("0\r\n0\r\n0\r\n4\r\n4\r\n\n");
  session.user.Do([](HeadlessWindowSystem& user) {
    ExpectSelector(user, IDC_USUL1, kNoKudumOnly);
    ExpectSelector(user, IDC_USUL2, kNoKudumOnly);
  });
  session.Run();
  EXPECT_EQ(session.MessageTexts(),
            (std::vector<std::string>{"Nota dosyası çok büyük ya da okunamadı.\n", MessageA(0)}));
  EXPECT_EQ(session.dlg.m_identification.usuls[0].stageValue, -1);
  EXPECT_EQ(session.dlg.m_identification.usuls[1].stageValue, -1);
}

// The second usul's own time signature, as the note file's trailer gives it, offers the family of its
// beats: ten eighths, then four quarters that are "Sofyan" rather than eight eighths.
TEST(IdentifyUsuls, SecondTimeSignatureOffersItsOwnFamily) {
  DialogSession session;
  session.QueueRead(NoteFileBytes({{0, 0}}, 10, 8, "4D4R4M4F8S8L|2D2R|"));
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_EQ(Entries(user, IDC_USUL2), (std::vector<std::string>{"Düyek", "Müsemmen (Katikofti)", "Kudüm yok"}));
    session.dlg.m_score.note.trailer.meter2 = TrailerMeter{4, 4};
    session.dlg.IdentifyUsuls();
    ExpectSelector(user, IDC_USUL2, {{"Sofyan", "Kudüm yok"}, 0, "Sofyan"});
    EXPECT_EQ(Text(user, IDC_USUL1), "Listeden seçiniz");
    EXPECT_EQ(Text(user, IDC_TEMPO2), "90");
  });
  session.Run();
  EXPECT_TRUE(session.MessageTexts().empty());
}

// A SymbTr score: one usul row (`usul`, `beats`/`beatType`), two measures of notes of one beat each,
// then, when `usul2` is given, a second usul row and two measures of it.
std::string SymbTrScore(const std::string& usul, int beats, int beatType, const std::string& usul2 = {}, int beats2 = 0,
                        int beatType2 = 0) {
  std::string text = "Sira\tKod\tNota53\tNotaAE\tKoma53\tKomaAE\tPay\tPayda\tMs\tLNS\tBas\tSoz1\tOffset\n";
  int row = 1;
  double offset = 0;
  const auto section = [&](const std::string& name, int n, int type) {
    text += std::to_string(row++) + "\t51\t\t\t0\t0\t" + std::to_string(n) + "\t" + std::to_string(type) +
            "\t0\t0\t0\t" + name + "\t" + std::to_string(offset) + "\n";
    for (int note = 0; note < 2 * n; ++note) {
      offset += 1.0 / n;
      text += std::to_string(row++) + "\t9\tLa4\tA4\t305\t305\t1\t" + std::to_string(type) + "\t400\t95\t96\t.\t" +
              std::to_string(offset) + "\n";
    }
  };
  section(usul, beats, beatType);
  if (!usul2.empty()) section(usul2, beats2, beatType2);
  return text;
}

// The usul a score's source names is chosen in its family; a slow form or a variant of an usul of the
// catalogue chooses that usul and is told in one line of information.
TEST(NamedUsuls, TheSourcesUsulIsChosenAndAnAliasTold) {
  const struct {
    const char* name;
    std::string score;
    std::string chosen1, chosen2;  // the selectors' texts
    std::vector<std::string> told;
  } cases[] = {
      {"SlowForm",
       SymbTrScore("Ağır Aksak", 9, 4),
       "Aksak (Çifte Sofyan)",
       "",
       {"Ağır Aksak: Aksak usûlü ile çalınıyor."}},
      {"Variant",
       SymbTrScore("Lenk Fahte", 10, 8),
       "Lenk (Nîm) Fahte",
       "",
       {"Lenk Fahte: Lenk (Nîm) Fahte usûlü ile çalınıyor."}},
      {"OwnName", SymbTrScore("Evfer", 9, 8), "Evfer", "", {}},
      {"BothUsulsOneBox",
       SymbTrScore("K. Curcuna", 10, 8, "Âzerî Yürük Semâî", 6, 8),
       "Aksak Semâî/Curcuna",
       "Yürük/Sengin Semâî",
       {"K. Curcuna: Curcuna usûlü ile çalınıyor.\nÂzerî Yürük Semâî: Yürük Semâî usûlü ile çalınıyor."}},
      {"NameOfAnotherFamily", SymbTrScore("Ağır Düyek", 9, 8), "Listeden seçiniz", "", {}},
  };
  for (const auto& c : cases) {
    DialogSession session;
    std::string chosen1, chosen2;
    session.QueueRead(c.score, "piece.txt");
    session.user.Do([&](HeadlessWindowSystem& user) {
      chosen1 = Text(user, IDC_USUL1);
      chosen2 = Text(user, IDC_USUL2);
    });
    session.Run();
    EXPECT_EQ(chosen1, c.chosen1) << c.name;
    EXPECT_EQ(chosen2, c.chosen2) << c.name;
    std::vector<std::string> told;
    for (const ShownMessage& message : session.user.Messages()) {
      if (message.text.find("usûlü ile") == std::string::npos) continue;
      told.push_back(message.text);
      EXPECT_EQ(message.type & MB_ICONMASK, MB_ICONINFORMATION) << c.name;
      EXPECT_EQ(message.caption, "Nuv: Nota oku") << c.name;
    }
    EXPECT_EQ(told, c.told) << c.name;
  }
}

// An usul the source names whose beats no usul of the catalogue has: the melody plays without kudüm,
// and the user is told so as information. The same bars from a note file keep their error.
TEST(NamedUsuls, UsulWithoutAFamilyIsToldAsInformation) {
  DialogSession score;
  score.QueueRead(SymbTrScore("Zencîr", 120, 4), "piece.txt");
  score.user.Do([](HeadlessWindowSystem& user) {
    ExpectSelector(user, IDC_USUL1, kNoKudumOnly);
    ExpectSelector(user, IDC_USUL2, kNoKudumOnly);
  });
  score.Run();
  ASSERT_FALSE(score.user.Messages().empty());
  const ShownMessage& told = score.user.Messages()[0];
  EXPECT_EQ(told.text, "Zencîr: 120 zamanlı bu usûlün kudüm kalıbı yok; ezgi kudümsüz çalınıyor.");
  EXPECT_EQ(told.type & MB_ICONMASK, MB_ICONINFORMATION);
  for (const ShownMessage& message : score.user.Messages()) EXPECT_NE(message.type & MB_ICONMASK, MB_ICONERROR);

  // A second usul without a family: the first stays chosen.
  DialogSession second;
  second.QueueRead(SymbTrScore("Sofyan", 4, 4, "Zencîr", 120, 4), "piece.txt");
  second.user.Do([](HeadlessWindowSystem& user) {
    EXPECT_EQ(Text(user, IDC_USUL1), "Sofyan");
    ExpectSelector(user, IDC_USUL2, kNoKudumOnly);
  });
  second.Run();
  ASSERT_FALSE(second.user.Messages().empty());
  EXPECT_EQ(second.user.Messages()[0].text, "Zencîr: 120 zamanlı bu usûlün kudüm kalıbı yok; ezgi kudümsüz çalınıyor.");
  EXPECT_EQ(second.user.Messages()[0].type & MB_ICONMASK, MB_ICONINFORMATION);

  DialogSession noteFile;
  noteFile.Read(NoteFileBytes({{0, 0}}, 120, 4, Repeat("1D", 30) + "|"));
  EXPECT_EQ(noteFile.MessageTexts(), std::vector<std::string>{MessageC(0, 120)});
  EXPECT_EQ(noteFile.user.Messages()[0].type & MB_ICONMASK, MB_ICONERROR);
}

// A selector's entry becomes a catalogue index by counting on from where the identification got;
// entries that reach no usul of the catalogue choose none. "Kudüm yok" counts on too: where it reaches
// the next family's first usul, the walk renders it (the file leaves the kudüm tracks empty).
TEST(KudumUsulOf, EntriesCountOnFromTheIdentifiedFirstIndex) {
  struct Case {
    const char* name;
    int side;     // 0 or 1: which selector
    int first;    // the identification's stage value for it
    int names;    // family names before "Kudüm yok"; -1: an empty selector
    int current;  // its entry
    int index;    // what the walk is given
  };
  const Case cases[] = {
      {"NoCurrentEntryInTheFirst", 0, 10, 5, -1, kNoUsul},
      {"NoCurrentEntryInTheSecond", 1, 10, 5, -1, kNoUsul},
      {"EmptySelector", 0, 0, -1, -1, kNoUsul},
      {"KudumYokOfTheLastFamilyIsPastTheCatalogue", 0, 51, 1, 1, kNoUsul},
      {"FailedIdentificationLeavesAMeasureValue", 0, 144, 0, 0, kNoUsul},
      {"IndexBelowZero", 1, -1, 0, 0, kNoUsul},
      {"NoOverflowNearTheLargestInt", 0, INT_MAX, 1, 1, kNoUsul},
      {"ThirdOfTheNineFamily", 0, 10, 5, 2, 12},
      {"KudumYokOfAnInnerFamily", 0, 0, 1, 1, 1},
      {"LastEntry", 1, 51, 1, 0, 51},
  };
  DialogSession session;
  session.user.Do([&](HeadlessWindowSystem&) {
    for (const Case& c : cases) {
      CNuvDlg& dlg = session.dlg;
      CComboBox& used = c.side == 0 ? dlg.m_cmbUsul1 : dlg.m_cmbUsul2;
      CComboBox& other = c.side == 0 ? dlg.m_cmbUsul2 : dlg.m_cmbUsul1;
      // The other selector stands on a real usul, so that reading the wrong one would show.
      other.ResetContent();
      other.AddString("Nîm Sofyan");
      other.AddString("Kudüm yok");
      other.SetCurSel(0);
      dlg.m_identification.usuls[1 - c.side].stageValue = 0;
      used.ResetContent();
      for (int i = 0; i < c.names; ++i) used.AddString(UsulCatalogue[static_cast<size_t>(i)].name.data());
      if (c.names >= 0) used.AddString("Kudüm yok");
      used.SetCurSel(c.current);
      dlg.m_identification.usuls[c.side].stageValue = c.first;
      const PlayChoices choices = dlg.CurrentPlayChoices();
      EXPECT_EQ(choices.kudum[static_cast<size_t>(c.side)], c.index) << c.name;
      EXPECT_EQ(choices.kudum[static_cast<size_t>(1 - c.side)], 0) << c.name;
    }
  });
  session.Run();
}

}  // namespace
