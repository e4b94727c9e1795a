// nuv-cli info, run as the built program: its JSON on the fixture files, the messages on stderr,
// the human-readable bars and selectors, the exit statuses and the usage errors.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/Cli.h"
#include "support/Played.h"

namespace {

struct JsonCase {
  const char* fixture;
  int status;
  std::string json;
  std::string err;
};

void PrintTo(const JsonCase& c, std::ostream* out) { *out << c.fixture; }

const std::vector<JsonCase> kJsonCases = {
    {"nine-eighths.nta", 0,
     R"j({"keyCount":1,"keySig":[0,7,0,0,3,0,0,0],"meterNum":9,"meterDen":8,"noteLen":39,"barPos":[18,37],)j"
     R"j("barUsul":[1,1],"usul1":10,"usul2":-1,"usulList1":["Aksak (Cifte Sofyan)","Evfer","Raks aksagi","Oynak",)j"
     R"j("Mürekeb Semâî","Kudüm yok"],"usulList2":[],"usulSel1":5,"usulSel2":-1,"usulText1":"Listeden seciniz",)j"
     R"j("usulText2":"",)j"
     R"j("usulShown1":["Aksak (Çifte Sofyan)","Evfer","Raks aksağı","Oynak","Mürekkeb Semâî","Kudüm yok"],)j"
     R"j("usulShown2":[],"usulTextShown1":"Listeden seçiniz","usulTextShown2":"",)j"
     R"j("tempo2":0,"messages":[],)j"
     R"j("keySignature":"fa bakiye bemol (b), si diyez (#)","bars":[{"usul":1,"count":2,"beats":9}],)j"
     R"j("warnings":[],"title":"Nuv - nine-eighths.nta",)j"
     R"j("tempo1":90,"piece":{}})j"
     "\n",
     ""},
    {"four-four.nta", 0,
     R"j({"keyCount":0,"keySig":[0,0,0,0,0,0,0,0],"meterNum":4,"meterDen":4,"noteLen":17,"barPos":[8,15],)j"
     R"j("barUsul":[1,1],"usul1":2,"usul2":-1,"usulList1":["Sofyan","Kudüm yok"],"usulList2":[],"usulSel1":0,)j"
     R"j("usulSel2":-1,"usulText1":"Sofyan","usulText2":"",)j"
     R"j("usulShown1":["Sofyan","Kudüm yok"],"usulShown2":[],"usulTextShown1":"Sofyan","usulTextShown2":"",)j"
     R"j("tempo2":0,"messages":[],)j"
     R"j("keySignature":"none","bars":[{"usul":1,"count":2,"beats":4}],"warnings":[],"title":"Nuv - four-four.nta",)j"
     R"j("tempo1":90,"piece":{}})j"
     "\n",
     ""},
    {"two-four.nta", 0,
     R"j({"keyCount":0,"keySig":[0,0,0,0,0,0,0,0],"meterNum":2,"meterDen":4,"noteLen":13,"barPos":[4,11],)j"
     R"j("barUsul":[1,1],"usul1":0,"usul2":-1,"usulList1":["Nîm Sofyan","Kudüm yok"],"usulList2":[],"usulSel1":0,)j"
     R"j("usulSel2":-1,"usulText1":"Nîm Sofyan","usulText2":"",)j"
     R"j("usulShown1":["Nîm Sofyan","Kudüm yok"],"usulShown2":[],"usulTextShown1":"Nîm Sofyan","usulTextShown2":"",)j"
     R"j("tempo2":0,"messages":[],)j"
     R"j("keySignature":"none","bars":[{"usul":1,"count":2,"beats":2}],"warnings":[],"title":"Nuv - two-four.nta",)j"
     R"j("tempo1":90,"piece":{}})j"
     "\n",
     ""},
    {"two-usuls.nta", 0,
     R"j({"keyCount":0,"keySig":[0,0,0,0,0,0,0,0],"meterNum":4,"meterDen":4,"noteLen":33,"barPos":[8,17,24,31],)j"
     R"j("barUsul":[1,1,2,2],"usul1":2,"usul2":1,"usulList1":["Sofyan","Kudüm yok"],"usulList2":["Semâî",)j"
     R"j("Kudüm yok"],"usulSel1":0,"usulSel2":0,"usulText1":"Sofyan","usulText2":"Semâî",)j"
     R"j("usulShown1":["Sofyan","Kudüm yok"],)j"
     R"j("usulShown2":["Semâî","Kudüm yok"],"usulTextShown1":"Sofyan","usulTextShown2":"Semâî",)j"
     R"j("tempo2":90,)j"
     R"j("messages":[],)j"
     R"j("keySignature":"none","bars":[{"usul":1,"count":2,"beats":4},{"usul":2,"count":2,"beats":3}],)j"
     R"j("warnings":[],"title":"Nuv - two-usuls.nta",)j"
     R"j("tempo1":90,"piece":{}})j"
     "\n",
     ""},
    {"message-a.nta", 3,
     R"j({"keyCount":0,"keySig":[0,0,0,0,0,0,0,0],"meterNum":2,"meterDen":4,"noteLen":12,"barPos":[4,7],)j"
     R"j("barUsul":[1,2],"usul1":-1,"usul2":32,"usulList1":["Kudüm yok"],"usulList2":["Kudüm yok"],"usulSel1":0,)j"
     R"j("usulSel2":0,"usulText1":"Kudüm yok","usulText2":"Kudüm yok",)j"
     R"j("usulShown1":["Kudüm yok"],)j"
     R"j("usulShown2":["Kudüm yok"],"usulTextShown1":"Kudüm yok","usulTextShown2":"Kudüm yok",)j"
     R"j("tempo2":0,"messages":[{"caption":)j"
     R"j("Nuv: Nota oku","text":"Nota hatalı ya da birden fazla usûl\ngeçişi (ikiden fazla farklı usûl)\n)j"
     R"j(var. Lütfen yazılımı kapatınız veya\nkudümsüz olarak icra ediniz.\n(7. usûl, önceki ikisinden )j"
     R"j(farklı)"}],"keySignature":"none","bars":[],"warnings":[],"title":"Nuv - message-a.nta",)j"
     R"j("tempo1":90,"piece":{}})j"
     "\n",
     "Nuv: Nota oku: Nota hatalı ya da birden fazla usûl\ngeçişi (ikiden fazla farklı usûl)\nvar. Lütfen "
     "yazılımı kapatınız veya\nkudümsüz olarak icra ediniz.\n(7. usûl, önceki ikisinden farklı)\n"},
    {"message-b.nta", 3,
     R"j({"keyCount":0,"keySig":[0,0,0,0,0,0,0,0],"meterNum":4,"meterDen":4,"noteLen":11,"barPos":[4,9],)j"
     R"j("barUsul":[1,1],"usul1":192,"usul2":-1,"usulList1":["Kudüm yok"],"usulList2":["Kudüm yok"],"usulSel1":0,)j"
     R"j("usulSel2":0,"usulText1":"Kudüm yok","usulText2":"Kudüm yok",)j"
     R"j("usulShown1":["Kudüm yok"],)j"
     R"j("usulShown2":["Kudüm yok"],"usulTextShown1":"Kudüm yok","usulTextShown2":"Kudüm yok",)j"
     R"j("tempo2":0,"messages":[{"caption":)j"
     R"j("Nuv: Nota oku","text":"Ağır ölçü hatası var.\nLütfen yazılımı kapatınız!\n(Bkz.: 0. usûl)"}],)j"
     R"j("keySignature":"none","bars":[],"warnings":[],"title":"Nuv - message-b.nta",)j"
     R"j("tempo1":90,"piece":{}})j"
     "\n",
     "Nuv: Nota oku: Ağır ölçü hatası var.\nLütfen yazılımı kapatınız!\n(Bkz.: 0. usûl)\n"},
    {"message-c.nta", 3,
     R"j({"keyCount":0,"keySig":[0,0,0,0,0,0,0,0],"meterNum":4,"meterDen":4,"noteLen":21,"barPos":[8,19],)j"
     R"j("barUsul":[1,2],"usul1":2,"usul2":17,"usulList1":["Sofyan","Kudüm yok"],"usulList2":["Kudüm yok"],)j"
     R"j("usulSel1":0,"usulSel2":0,"usulText1":"Sofyan","usulText2":"Kudüm yok",)j"
     R"j("usulShown1":["Sofyan","Kudüm yok"],)j"
     R"j("usulShown2":["Kudüm yok"],"usulTextShown1":"Sofyan","usulTextShown2":"Kudüm yok",)j"
     R"j("tempo2":0,"messages":[{"caption":)j"
     R"j("Nuv: Nota oku","text":"Nota hatalı ya da ölçüler Türk\nMusikîsi usûllerinden farklı.\nLütfen )j"
     R"j(yazılımı kapatınız veya\nkudümsüz olarak icra ediniz.\n(1. usûlün toplam ika değeri 17)"}],)j"
     R"j("keySignature":"none","bars":[{"usul":1,"count":1,"beats":4},{"usul":2,"count":1,"beats":-1}],)j"
     R"j("warnings":[],"title":"Nuv - message-c.nta",)j"
     R"j("tempo1":90,"piece":{}})j"
     "\n",
     "Nuv: Nota oku: Nota hatalı ya da ölçüler Türk\nMusikîsi usûllerinden farklı.\nLütfen yazılımı kapatınız "
     "veya\nkudümsüz olarak icra ediniz.\n(1. usûlün toplam ika değeri 17)\n"},
};

class InfoJsonTest : public testing::TestWithParam<JsonCase> {};

TEST_P(InfoJsonTest, PrintsWhatTheDialogMadeOfTheFile) {
  const JsonCase& c = GetParam();
  const CliResult result = RunCli({"info", "--json", DataPath(c.fixture)});
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.json);
  EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, InfoJsonTest, testing::ValuesIn(kJsonCases));

TEST(Info, TellsTheBarsAndTheUsulsAsAMusicianReadsThem) {
  const CliResult result = RunCli({"info", DataPath("nine-eighths.nta")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "Başlık: Nuv - nine-eighths.nta\n"
            "Ölçü rakamı: 9/8\n"
            "Nota metni: 38 karakter; bir nota satırı, sonundaki satır başı da sayılarak 65532 karakter alır\n"
            "Sınırlar: 16384 ölçü listelenir (ötesindeki ölçü çizgileri de ölçülür); bir izde 1048576 bayt, tekrarlar "
            "çalınmış olarak 80000 kadar nota ve sus\n"
            "Donanım: fa bakiye bemol (b), si diyez (#)\n"
            "Ölçüler: 2 ölçü, 9/8\n"
            "9 zamanlı usûller:\n"
            "    Aksak (Çifte Sofyan): DÜM 2 Düm 1 tek 1 DÜM 2 Tek 2 tek 1\n"
            "    Evfer: DÜM 2 Düm 1 tek 1 DÜM 2 tek 1 Tek 2\n"
            "    Raks aksağı: DÜM 2 Tek 3 DÜM 2 tek 2\n"
            "    Oynak: DÜM 1 Tek 1 tek 1 DÜM 2 Tek 2 tek 2\n"
            "    Mürekkeb Semâî: DÜM 3 Tek 3 tek 3\n"
            "Usûl: seçilmedi\n"
            "Ölçü çizgileri: 2\n"
            "  kayıt 0, konum 18: usûl 1, ölçü değeri 144\n"
            "  kayıt 1, konum 37: usûl 1, ölçü değeri 144\n");
}

// The summary at the head of the plain output: key signature by name, the bars of each usul in
// beats, the usuls that fit with their strokes, the one chosen, and the warnings.
TEST(Info, TellsAMusicianWhatToLookAt) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> keySig;
    int meterNum, meterDen;
    std::string text;
    std::string summary;  // from "Donanım" up to "Ölçü çizgileri"
  };
  const std::vector<Case> cases = {
      {"EveryAccidentalByName",
       {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {6, 4}, {7, 5}, {8, 13}},
       2,
       4,
       "4d4r|4m4f|",
       "Donanım: mi büyük mücenneb diyez ($), fa küçük mücenneb diyez (*), sol diyez (#), la koma diyez (+), "
       "si koma bemol (-), do bakiye bemol (b), re bemol (B)\n"
       "Ölçüler: 2 ölçü, 2/4\n"
       "2 zamanlı usûller:\n"
       "  * Nîm Sofyan: DÜM 1 tek 1\n"
       "Usûl: Nîm Sofyan\n"},
      {"TwoUsulsBothChosen",
       {{0, 0}},
       4,
       4,
       "4D4R4M4F|4S4L4T|4D4R4M4F|4S4L4T|",
       "Donanım: yok\n"
       "Ölçüler: 2 ölçü, 4/4 ve 2 ölçü, 3/4\n"
       "4 zamanlı usûller:\n"
       "  * Sofyan: DÜM 2 Düm 1 tek 1\n"
       "3 zamanlı usûller (2. usûl):\n"
       "  * Semâî: DÜM 1 Tek 1 tek 1\n"
       "Usûl: Sofyan; 2. usûl: Semâî, dakikada 90 dörtlük\n"},
      // Bar lines with no notes before them, a repeat's and a mark's, are no bars.
      {"OneBarOneBeatShort",
       {{0, 0}},
       4,
       4,
       "{4D4R4M4F|4S4L4T|4D4R4M4F}\xAB|4D4R4M4F|",
       "Donanım: yok\n"
       "Ölçüler: 3 ölçü, 4/4 ve 1 ölçü, 3/4\n"
       "4 zamanlı usûller:\n"
       "  * Sofyan: DÜM 2 Düm 1 tek 1\n"
       "3 zamanlı usûller (2. usûl):\n"
       "  * Semâî: DÜM 1 Tek 1 tek 1\n"
       "Usûl: Sofyan; 2. usûl: Semâî, dakikada 90 dörtlük\n"
       "Uyarı: 2. ölçü (ölçü çizgisi nota satırının 16. karakterinde) 3/4 tutuyor, ötekilerin 4/4 değerinden bir "
       "zaman kısa ve usûl geçişi olarak okunuyor: usûl değişmiyorsa sürelerini denetleyin\n"},
      {"BarsShortOfTheTimeSignature",
       {{0, 0}},
       4,
       4,
       "4d4r4m|4d4r4m|",
       "Donanım: yok\n"
       "Ölçüler: 2 ölçü, 3/4\n"
       "3 zamanlı usûller:\n"
       "  * Semâî: DÜM 1 Tek 1 tek 1\n"
       "Usûl: Semâî\n"
       "Uyarı: ölçüler 3/4 tutuyor, 4/4 ölçü rakamını doldurmuyor: önerilen usûller 3 zamanlı olanlar\n"},
      {"BarsLongerThanTheTimeSignature",
       {{0, 0}},
       2,
       4,
       "4d4r4m4f|4d4r4m4f|",
       "Donanım: yok\n"
       "Ölçüler: 2 ölçü, 4/4\n"
       "4 zamanlı usûller:\n"
       "  * Sofyan: DÜM 2 Düm 1 tek 1\n"
       "Usûl: Sofyan\n"
       "Uyarı: ölçüler 4/4 tutuyor, 2/4 ölçü rakamından fazla: önerilen usûller 4 zamanlı olanlar\n"},
      {"FitsNoUsul",
       {{0, 0}},
       1,
       4,
       "4d|4r|",
       "Donanım: yok\n"
       "Ölçüler: hiçbir usûle uymuyor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const CliResult result =
        RunCli({"info", dir.Write("piece.nta", NoteFileBytes(c.keySig, c.meterNum, c.meterDen, c.text))});
    const size_t from = result.out.find("Donanım: "), to = result.out.find("Ölçü çizgileri: ");
    ASSERT_NE(from, std::string::npos) << result.out;
    ASSERT_NE(to, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(from, to - from), c.summary);
  }
}

// Strokes of every kind, and those shorter than a beat: loud, middle and soft on each drum and on both.
TEST(Info, TellsTheStrokesOfEveryKind) {
  const struct {
    int meterNum;
    const char* text;
    const char* line;
  } cases[] = {
      {16, "1d1r1m1f|1d1r1m1f|",
       "    Nîm Hafîf: DÜM 1 tek 1 TEK 2 DÜM 1 tek 1 TEK 2 DÜM 1 tek 1 Düm 1 düm 1 TEK 1 TEKÂ! 1 Düm ½ tek ½ "
       "düm ½ tek ½\n"},
      {12, "1d1r1m|1d1r1m|", "    Nîm Çember: Düm 2 DÜM 1 tek 1 DÜM 2 Tek 2 Tekâ 2 Düm 1 tek 1\n"},
      {18, "1d1r1m1f2s|1d1r1m1f2s|",
       "    Nîm Devir: DÜM 2 Düm 2 tek 2 DÜM 2 Düm 2 TEK 2 TEKÂ 2 DÜM 1 tek 1 Düm 1 tek 1\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const CliResult result = RunCli({"info", dir.Write("piece.nta", NoteFileBytes({{0, 0}}, c.meterNum, 4, c.text))});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(c.line), std::string::npos) << result.out;
  }
}

// Each bar entry with the measure value the scanner gave it, also where the piece fails.
TEST(Info, TellsEachBarItsMeasureValue) {
  struct Case {
    const char* name;
    int meterNum, meterDen;
    std::string text;
    std::string bars;
  };
  const std::vector<Case> cases = {
      {"TwoUsuls", 4, 4, "4D4R4M4F|4S4L4T|4D4R4M4F|",
       "Ölçü çizgileri: 3\n"
       "  kayıt 0, konum 8: usûl 1, ölçü değeri 128\n"
       "  kayıt 1, konum 15: usûl 2, ölçü değeri 96\n"
       "  kayıt 2, konum 24: usûl 1, ölçü değeri 128\n"},
      {"LeadingBarLineAndMarks", 2, 4,
       "|4D4R|\xAB"
       "4M4F\xBB|4D|",
       "Ölçü çizgileri: 6\n"
       "  kayıt 0, konum 0: usûl 1, henüz ölçü yok\n"
       "  kayıt 1, konum 5: usûl 1, ölçü değeri 64\n"
       "  kayıt 2, konum 6: usûl 1, ölçü değeri 64\n"
       "  kayıt 3, konum 11: usûl 1, ölçü değeri 64\n"
       "  kayıt 4, konum 12: usûl 1, ölçü değeri 64\n"
       "  kayıt 5, konum 15: usûl 2, ölçü değeri 32\n"},
      {"ToCodaClosesBeforeTheNewValue", 4, 4, "4D|2D\xBB|4D|",
       "Ölçü çizgileri: 4\n"
       "  kayıt 0, konum 2: usûl 1, ölçü değeri 32\n"
       "  kayıt 1, konum 5: usûl 2, ölçü değeri 64\n"
       "  kayıt 2, konum 6: usûl 2, ölçü değeri 64\n"
       "  kayıt 3, konum 9: usûl 1, ölçü değeri 32\n"},
      {"TripletOverABarLine", 4, 4, "(4D4R|4M3)|",
       "Ölçü çizgileri: 2\n"
       "  kayıt 0, konum 5: usûl 1, ölçü değeri 42\n"
       "  kayıt 1, konum 10: usûl 2, ölçü değeri 21\n"},
      {"StoppedAtAThirdValue", 4, 4, "2D|4D|2D|8D|",
       "Ölçü çizgileri: 3\n"
       "  kayıt 0, konum 2: usûl 1, ölçü değeri 64\n"
       "  kayıt 1, konum 5: usûl 2, ölçü değeri 32\n"
       "  kayıt 2, konum 8: usûl 1, ölçü değeri 64\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const CliResult result =
        RunCli({"info", dir.Write("piece.nta", NoteFileBytes({{0, 0}}, c.meterNum, c.meterDen, c.text))});
    const size_t from = result.out.find("Ölçü çizgileri: ");
    ASSERT_NE(from, std::string::npos) << c.name;
    EXPECT_EQ(result.out.substr(from), c.bars) << c.name;
  }
}

// What the source says the piece is: its title and tempo from a score, nothing from a note file that
// says nothing of it; after the window's title in the plain output, as "piece" in the JSON.
TEST(Info, TellsWhatTheSourceSaysThePieceIs) {
  const struct {
    std::string fixture;
    std::string lines;  // between the window's title and the time signature
    std::string json;   // the JSON's last keys
  } cases[] = {
      {"import/rhythm.musicxml", "Eser: Ritim\nMakam: Rast\nTempo: dakikada 80 dörtlük, kaynağın verdiği gibi\n",
       R"j("tempo1":80,"piece":{"title":"Ritim","makam":"Rast","tempo1":80}})j"},
      {"import/usul-change.txt", "Tempo: dakikada 120 dörtlük, 2. usûl 240, kaynağın verdiği gibi\n",
       R"j("tempo1":120,"piece":{"tempo1":120,"tempo2":240}})j"},
      {"two-usuls.nta", "", R"j("tempo1":90,"piece":{}})j"},
  };
  for (const auto& c : cases) {
    const CliResult plain = RunCli({"info", DataPath(c.fixture)});
    const size_t from = plain.out.find('\n') + 1;
    EXPECT_EQ(plain.out.substr(from, plain.out.find("Ölçü rakamı:") - from), c.lines) << c.fixture;
    const CliResult json = RunCli({"info", "--json", DataPath(c.fixture)});
    ASSERT_GE(json.out.size(), c.json.size() + 1) << c.fixture;
    EXPECT_EQ(json.out.substr(json.out.size() - c.json.size() - 1), c.json + "\n") << c.fixture;
  }
}

TEST(Info, TitleIsValidJsonWhateverTheFileName) {
  TempDir dir;
  const std::string path = dir.Write("m\xFCzik \"a\\b\"\t.nta", NoteFileBytes({{0, 0}}, 2, 4, "4D4R|"));
  const CliResult result = RunCli({"info", "--json", path});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find(R"j("title":"Nuv - m\u00fczik \"a\\b\"\t.nta",)j"), std::string::npos) << result.out;
}

TEST(Info, FileThatCannotBeOpenedGivesItsMessage) {
  TempDir dir;
  const std::string missing = dir.Path() + "/missing.nta";
  CliResult result = RunCli({"info", missing});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Nuv: Nota oku: Nota dosyası açılamadı.\n");

  result = RunCli({"info", "--json", missing});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find(R"j("messages":[{"caption":"Nuv: Nota oku","text":"Nota dosyası açılamadı.\n"}])j"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(R"j("title":"Nuv",)j"), std::string::npos) << result.out;
}

TEST(Info, EveryMessageCountsAndIsPrintedAsShown) {
  TempDir dir;
  // A key signature count above 7 is reported, and the reading goes on to a piece that fits.
  std::string file = "8\r\n";
  for (int i = 0; i < 9; ++i) file += "0\r\n0\r\n";
  file += "2\r\n4\r\n4D4R|\r\n";
  const CliResult result = RunCli({"info", "--json", dir.Write("piece.nta", file)});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "Nuv: Nota oku: Donanımda hata var.\n");
  EXPECT_NE(result.out.find(R"j("usulList1":["Nîm Sofyan","Kudüm yok"])j"), std::string::npos) << result.out;
}

TEST(Info, UsageErrorsNameWhatIsWrong) {
  const std::string infoUsage = "kullanım: nuv-cli info [--json] NOTA.nta\n";
  const std::string cliUsage = "kullanım: nuv-cli KOMUT ARGÜMANLAR; KOMUT şunlardan biri:\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "nuv-cli: komut verilmedi\n" + cliUsage},
      {{"inform"}, "nuv-cli: bilinmeyen komut inform\n" + cliUsage},
      {{"--verbose"}, "nuv-cli: bilinmeyen seçenek --verbose\n" + cliUsage},
      {{"info"}, "nuv-cli: nota dosyası verilmedi\n" + infoUsage},
      {{"info", "--json"}, "nuv-cli: nota dosyası verilmedi\n" + infoUsage},
      {{"info", "--jsn", DataPath("four-four.nta")}, "nuv-cli: bilinmeyen seçenek --jsn\n" + infoUsage},
      {{"info", "-j", DataPath("four-four.nta")}, "nuv-cli: bilinmeyen seçenek -j\n" + infoUsage},
      {{"info", DataPath("four-four.nta"), DataPath("two-four.nta")},
       "nuv-cli: yalnızca bir nota dosyası verilir; " + DataPath("two-four.nta") + " ikincisi\n" + infoUsage},
  };
  for (const auto& [arguments, err] : cases) {
    const CliResult result = RunCli(arguments);
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    EXPECT_EQ(result.status, 2) << line;
    EXPECT_EQ(result.out, "") << line;
    EXPECT_EQ(result.err.substr(0, err.size()), err) << line;
  }
}

// --help prints every command's usage on stdout; --version the version of the version information.
TEST(Cli, HelpAndVersion) {
  CliResult result = RunCli({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  for (const char* usage :
       {"kullanım: nuv-cli KOMUT ARGÜMANLAR; KOMUT şunlardan biri:\n  nuv-cli info [--json] NOTA.nta\n",
        "  nuv-cli render NOTA.nta... [-o ÇIKTI.mid|KLASÖR/] [--wav ÇIKTI.wav|ÇIKTI.flac|ÇIKTI.ogg|ÇIKTI.opus|",
        "  nuv-cli play NOTA.nta [--aheng A]", "  nuv-cli import [--part N]", "  nuv-cli engrave DOSYA -o",
        "  nuv-cli export DOSYA -o", "  nuv-cli --help | --version\n"})
    EXPECT_NE(result.out.find(usage), std::string::npos) << result.out;
  result = RunCli({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "nuv-cli 1.0.0.1\n");
  for (const char* command : {"info", "render", "play"}) {
    result = RunCli({command, "--help"});
    EXPECT_EQ(result.status, 0) << command;
    const std::string usage = std::string("kullanım: nuv-cli ") + command + " ";
    EXPECT_EQ(result.out.substr(0, usage.size()), usage);
  }
}

TEST(Info, OptionMayFollowTheFile) {
  const CliResult result = RunCli({"info", DataPath("two-usuls.nta"), "--json"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kJsonCases[3].json);
}

// nuv-cli render writes the very file the dialog's Play command writes for the same settings.
TEST(Render, WritesTheFileThePlayCommandWrites) {
  struct Case {
    std::vector<std::string> options;
    std::function<void(HeadlessWindowSystem&)> user;
  };
  const Case cases[] = {
      {{}, {}},
      {{"--usul1", "Evfer", "--aheng", "0", "--inst2", "keman"},
       [](HeadlessWindowSystem& u) {
         u.Pick(IDC_AHENG, 0);
         u.Pick(IDC_INSTRUMENT2, 0);
         u.Pick(IDC_USUL1, 1);
       }},
      {{"--tempo1=120", "--volume1", "30", "--kudum-volume", "100", "--usul1", "4", "--inst1", "1. Saz yok"},
       [](HeadlessWindowSystem& u) {
         u.Type(IDC_TEMPO1, "120");
         u.Pick(IDC_INSTRUMENT1, 10);
         u.Type(IDC_VOLUME1, "30");
         u.Pick(IDC_USUL1, 4);
         u.Type(IDC_KUDUM_VOLUME, "100");
       }},
  };
  const std::string noteFile = ReadFileBytes(DataPath("nine-eighths.nta"));
  for (const Case& c : cases) {
    TempDir dir;
    const std::string out = dir.Path() + "/out.mid";
    std::vector<std::string> arguments = {"render", DataPath("nine-eighths.nta"), "-o", out};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.status, 0) << result.err;

    DialogSession session;
    const PlayedPiece dialog = PlayNoteFile(session, noteFile, c.user);
    ASSERT_TRUE(dialog.written);
    EXPECT_EQ(ReadFileBytes(out), dialog.file);
  }
}

TEST(Render, SaysWhichUsulsToChooseWhenTheKudumWouldBeSilent) {
  TempDir dir;
  const CliResult result = RunCli({"render", DataPath("nine-eighths.nta"), "-o", dir.Path() + "/out.mid"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "nuv-cli: usûl seçilmedi, kudüm sessiz kalıyor; --usul1 şu değerleri alır: 0 Aksak (Çifte Sofyan), "
            "1 Evfer, 2 Raks aksağı, 3 Oynak, 4 Mürekkeb Semâî\n");
  const PlayedPiece piece = ReadPlayedFile(ReadFileBytes(dir.Path() + "/out.mid"));
  EXPECT_TRUE(piece.kudum[1].empty());
  EXPECT_FALSE(piece.melody[1].empty());
}

// 0 written as asked, 3 written but a message told what was passed over, 1 nothing written, 2 a
// wrong command line; an existing output keeps what it held unless the command wrote it.
TEST(Render, ExitStatusesTellWhatWasWritten) {
  TempDir dir;
  const std::string out = dir.Path() + "/out.mid";
  // 7000 bars played four times, through a repeat and a dal segno: 112000 notes, more than a track holds.
  std::string tooLong = "\xAB{";
  for (int i = 0; i < 7000; ++i) tooLong += "4d4r4m4f|";
  const std::string longPiece = dir.Write("long.nta", NoteFileBytes({{0, 0}}, 4, 4, tooLong + "}\xAB"));
  const std::string fault = dir.Write("fault.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|0|4d4r4m4f|"));
  std::string keyCount = "8\r\n";
  for (int i = 0; i < 9; ++i) keyCount += "0\r\n0\r\n";
  const std::string badHeader = dir.Write("header.nta", keyCount + "2\r\n4\r\n4D4R|\r\n");
  const std::string noLine = dir.Write("noline.nta", "0\r\n0\r\n0\r\n4\r\n4\r\n\n");
  const std::string unmeasured = dir.Write("unmeasured.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // the start of stderr
  };
  const Case cases[] = {
      {{"render", DataPath("four-four.nta"), "-o", out}, 0, ""},
      // Written, with a fault of the note text passed over, a misread header, no usul for the kudüm.
      {{"render", fault, "-o", out}, 3, "Nuv: Nota nuv: Nota dosyası hatalı.\n"},
      {{"render", badHeader, "-o", out}, 3, "Nuv: Nota oku: Donanımda hata var.\n"},
      {{"render", unmeasured, "-o", out}, 3, "Nuv: Nota oku: Nota hatalı ya da birden fazla usûl"},
      // Nothing written: the Play command ended at a message, the file or its note line failed.
      {{"render", longPiece, "-o", out}, 1, "Nuv: Nota nuv: Nota çok büyük.\n"},
      {{"render", dir.Path() + "/missing.nta", "-o", out}, 1, "Nuv: Nota oku: Nota dosyası açılamadı.\n"},
      {{"render", noLine, "-o", out}, 1, "Nuv: Nota oku: Nota dosyası çok büyük ya da okunamadı.\n"},
      // Refused before the dialog opens.
      {{"render", DataPath("four-four.nta"), "-o", out, "--volume2", "150"},
       2,
       "nuv-cli: --volume2 0 ile 100 arasında bir tam sayı alır, 150 değil\nkullanım: nuv-cli render"},
      {{"render", DataPath("four-four.nta"), "-o", out, "--inst1", "Harpa"},
       2,
       "nuv-cli: --inst1 Harpa listede yok; Harp mi demek istediniz? Alabileceği değerler: 0 Piyano (pes), 1 Piyano "
       "(tiz), "},
      {{"render", DataPath("four-four.nta"), "-o", out, "--usul2", "0"},
       2,
       "nuv-cli: --usul2 0 listede yok; alabileceği değerler: (hiçbiri: liste boş)\n"},
      {{"render", DataPath("four-four.nta")},
       2,
       "nuv-cli: yazılacak bir şey yok: -o ÇIKTI.mid, --wav ÇIKTI.wav ya da ikisini birden verin\nkullanım: nuv-cli "
       "render NOTA.nta... [-o "
       "ÇIKTI.mid|KLASÖR/]"},
      {{"render", DataPath("four-four.nta"), "-o", out, "--tempo"},
       2,
       "nuv-cli: bilinmeyen seçenek --tempo\nkullanım: nuv-cli render"},
      {{"render", DataPath("four-four.nta"), "-o", out, "--tempo1"}, 2, "nuv-cli: --tempo1 bir değer ister\n"},
      {{"play", DataPath("four-four.nta"), "--volume3", "5"},
       2,
       "nuv-cli: bilinmeyen seçenek --volume3\nkullanım: nuv-cli play NOTA.nta"},
  };
  for (const Case& c : cases) {
    const std::string old = "the output as it was";
    dir.Write("out.mid", old);
    const CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments[1] << " " << result.err;
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
    const std::string written = ReadFileBytes(out);
    if (c.status == 0 || c.status == 3)
      EXPECT_EQ(written.substr(0, 4), "MThd") << c.arguments[1];
    else
      EXPECT_EQ(written, old) << c.arguments[1];
  }
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"fault.nta", "header.nta", "long.nta", "noline.nta", "out.mid",
                                                   "unmeasured.nta"}))
      << "a temporary file was left";
}

// One rule for every command, alone and in a collection: 3 when the piece was done but a message
// told what was approximated, passed over or left out; 0 when none did; 1 when nothing was done.
TEST(ExitStatus, OneRuleForEveryCommand) {
  TempDir dir, out;
  const std::string wav = dir.Path() + "/sound.wav";
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  ScopedEnv file("NUV_AUDIO_FILE", wav.c_str());
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string plain = DataPath("four-four.nta"), score = DataPath("import/repeats.musicxml");
  const std::string approximated = DataPath("import/two-parts.musicxml");  // a chord's second note left out
  const std::string passedOver = dir.Write("fault.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|0|4d4r4m4f|"));
  std::string keyCount = "8\r\n";  // a key count above 7, passed over while reading
  for (int i = 0; i < 9; ++i) keyCount += "0\r\n0\r\n";
  const std::string badHeader = dir.Write("header.nta", keyCount + "2\r\n4\r\n4D4R|\r\n");
  const std::string noKudum = DataPath("message-b.nta");  // no usul fits: the kudüm is left out
  const std::string missing = dir.Path() + "/missing.nta";
  const std::string o = out.Path() + "/";
  for (const char* folder : {"one", "two", "three", "four", "five", "six"})
    ASSERT_EQ(mkdir((o + folder).c_str(), 0755), 0);
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"info", plain}, 0},
      {{"info", score}, 0},
      {{"info", approximated}, 3},
      {{"info", "--json", approximated}, 3},
      {{"info", passedOver}, 0},  // a fault that only the Play command meets
      {{"info", badHeader}, 3},
      {{"info", noKudum}, 3},
      {{"info", missing}, 1},
      {{"render", plain, "-o", o + "a.mid"}, 0},
      {{"render", approximated, "-o", o + "b.mid"}, 3},
      {{"render", approximated, "--wav", o + "b.wav"}, 3},
      {{"render", passedOver, "-o", o + "c.mid"}, 3},
      {{"render", badHeader, "-o", o + "c.mid"}, 3},
      {{"render", noKudum, "-o", o + "d.mid"}, 3},
      {{"render", plain, score, "-o", o + "one/"}, 0},
      {{"render", plain, approximated, "-o", o + "two/"}, 3},
      {{"render", passedOver, plain, "-o", o + "three/"}, 3},
      {{"render", approximated, missing, "-o", o + "four/"}, 1},
      {{"play", plain, "--tempo1", "480"}, 0},
      {{"play", approximated, "--tempo1", "480"}, 3},
      {{"play", passedOver, "--tempo1", "480"}, 3},
      {{"play", badHeader, "--tempo1", "480"}, 3},
      {{"play", noKudum, "--tempo1", "480"}, 3},
      {{"import", score, "-o", o + "e.nta"}, 0},
      {{"import", approximated, "-o", o + "f.nta"}, 3},
      {{"import", score, approximated, "-o", o + "five/"}, 3},
      {{"import", score, DataPath("import/fine.musicxml"), "-o", o + "six/"}, 0},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    const CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.status, c.status) << line << "\n" << result.err;
    // A message on stderr is what makes it 3 (a rendering's progress aside): none, none of that.
    const bool told = result.err.find("Nuv: Nota ") != std::string::npos;
    if (c.status != 1) {
      EXPECT_EQ(told, c.status == 3) << line << "\n" << result.err;
    }
  }
}

// A number option is checked by nuv-cli, against the range of its field or of the Play command.
TEST(Render, NumberOptionsOutsideTheirRangeAreRefused) {
  TempDir dir;
  const std::string out = dir.Path() + "/out.mid";
  const struct {
    const char* option;
    const char* value;
    const char* range;
  } cases[] = {
      {"--tempo1", "3", "4 ile 60000000"},   {"--tempo1", "60000001", "4 ile 60000000"},
      {"--tempo2", "0", "4 ile 60000000"},   {"--volume1", "101", "0 ile 100"},
      {"--volume1", "-5", "0 ile 100"},      {"--volume2", "6x", "0 ile 100"},
      {"--kudum-volume", "", "0 ile 100"},   {"--kudum-volume", "99999999999", "0 ile 100"},
      {"--tempo1", "+90", "4 ile 60000000"},
  };
  for (const auto& c : cases) {
    const CliResult result = RunCli({"render", DataPath("four-four.nta"), "-o", out, c.option, c.value});
    EXPECT_EQ(result.status, 2) << c.option << " " << c.value;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), std::string("nuv-cli: ") + c.option + " " + c.range +
                                                               " arasında bir tam sayı alır, " + c.value + " değil");
    EXPECT_TRUE(dir.Files().empty()) << c.option << " " << c.value;
  }
  EXPECT_EQ(RunCli({"render", DataPath("four-four.nta"), "-o", out, "--tempo1", "4", "--volume1", "100"}).status, 0);
}

// Several note files into a folder: each output as a render of its own writes it, a failed input
// told with its reason while the rest go on, and exit status 1 for it.
TEST(Render, ACollectionIntoAFolder) {
  TempDir in, out, other;
  std::vector<std::string> inputs;
  for (const char* example : {"aksak-hicaz", "sofyan-rast", "sofyan-semai", "duyek-huseyni"})
    inputs.push_back(in.Write(std::string(example) + ".nta",
                              ReadFileBytes(std::string(NUV_SOURCE_DIR "/examples/") + example + ".nta")));
  const std::string missing = in.Path() + "/missing.nta";
  std::vector<std::string> arguments = {"render"};
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  arguments.insert(arguments.end(), {missing, "-o", out.Path() + "/", "-j", "3", "--usul1", "0", "--tempo1=100"});
  const CliResult result = RunCli(arguments);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "nuv-cli: " + missing +
                            " yapılamadı (çıkış durumu 1):\n  Nuv: Nota oku: Nota dosyası açılamadı.\n"
                            "nuv-cli: 5 eser: 4 temiz, 0 yaklaşık, 0 kudümsüz, 1 yapılamadı\n");
  EXPECT_EQ(out.Files(),
            (std::vector<std::string>{"aksak-hicaz.mid", "duyek-huseyni.mid", "sofyan-rast.mid", "sofyan-semai.mid"}));
  for (const std::string& input : inputs) {
    const std::string name = input.substr(input.find_last_of('/') + 1, input.size() - input.find_last_of('/') - 5);
    const std::string alone = other.Path() + "/alone.mid";
    ASSERT_EQ(RunCli({"render", input, "-o", alone, "--usul1", "0", "--tempo1", "100"}).status, 0) << name;
    EXPECT_EQ(ReadFileBytes(out.Path() + "/" + name + ".mid"), ReadFileBytes(alone)) << name;
  }
  // One worker, two failures: each told whole, the second as the first.
  const std::string lost = in.Path() + "/lost.nta";
  const CliResult two =
      RunCli({"render", missing, inputs[0], lost, "-o", other.Path() + "/", "-j", "1", "--usul1", "0"});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err, "nuv-cli: " + missing +
                         " yapılamadı (çıkış durumu 1):\n  Nuv: Nota oku: Nota dosyası açılamadı.\n"
                         "nuv-cli: " +
                         lost +
                         " yapılamadı (çıkış durumu 1):\n  Nuv: Nota oku: Nota dosyası açılamadı.\n"
                         "nuv-cli: 3 eser: 1 temiz, 0 yaklaşık, 0 kudümsüz, 2 yapılamadı\n");
  std::remove((other.Path() + "/aksak-hicaz.mid").c_str());
  // Refused before anything is written: two inputs of one name, several inputs to one file.
  const std::string twin = other.Write("aksak-hicaz.nta", ReadFileBytes(inputs[0]));
  const CliResult twins = RunCli({"render", inputs[0], twin, "-o", other.Path() + "/"});
  EXPECT_EQ(twins.status, 2);
  EXPECT_EQ(twins.err, "nuv-cli: '" + inputs[0] + "' ile '" + twin + "' aynı çıktıyı yazardı\n");
  EXPECT_EQ(RunCli({"render", inputs[0], inputs[1], "-o", other.Path() + "/one.mid"}).status, 2);
  EXPECT_EQ(other.Files(), (std::vector<std::string>{"aksak-hicaz.nta", "alone.mid"}));
}

// What a collection tells of each piece is what the piece alone says, under its name and how it
// ended, and its output is the piece's own; the last line counts the pieces by what they came to.
// One worker renders every piece in turn (-j 1: told in the inputs' order), then three share them.
TEST(Render, ACollectionTellsEachPieceAsItAloneAndCountsThem) {
  TempDir in, out, alone;
  const std::string missing = in.Path() + "/missing.nta";
  const struct {
    std::string input;
    int status;  // of the piece alone
    const char* kind;
  } cases[] = {
      {DataPath("four-four.nta"), 0, "clean"},
      {DataPath("nine-eighths.nta"), 0, "without kudüm"},  // no usul chosen, said so
      {in.Write("fault.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|0|4d4r4m4f|")), 3, "approximated"},
      {DataPath("two-usuls.nta"), 0, "clean"},
      {DataPath("message-b.nta"), 3, "without kudüm"},  // no usul fits: the kudüm is left out
      {missing, 1, "failed"},
      {DataPath("message-c.nta"), 1, "failed"},  // the Play command ends at its message
  };
  std::vector<std::string> arguments = {"render"}, reports;
  std::map<std::string, int> kinds;
  for (const auto& c : cases) {
    const std::string name =
        c.input.substr(c.input.find_last_of('/') + 1, c.input.size() - c.input.find_last_of('/') - 5);
    const CliResult single = RunCli({"render", c.input, "-o", alone.Path() + "/" + name + ".mid"});
    ASSERT_EQ(single.status, c.status) << c.input << "\n" << single.err;
    arguments.push_back(c.input);
    ++kinds[c.kind];
    if (single.err.empty()) continue;
    std::string report = "nuv-cli: " + c.input +
                         (c.status == 0   ? " bitti:\n"
                          : c.status == 3 ? " bitti, bir iletiyle (çıkış durumu 3):\n"
                                          : " yapılamadı (çıkış durumu " + std::to_string(c.status) + "):\n");
    std::istringstream said(single.err);
    for (std::string line; std::getline(said, line);) report += "  " + line + "\n";
    reports.push_back(report);
  }
  const std::string last = "nuv-cli: 7 eser: " + std::to_string(kinds["clean"]) + " temiz, " +
                           std::to_string(kinds["approximated"]) + " yaklaşık, " +
                           std::to_string(kinds["without kudüm"]) + " kudümsüz, " + std::to_string(kinds["failed"]) +
                           " yapılamadı\n";
  arguments.insert(arguments.end(), {"-o", out.Path() + "/"});

  arguments.insert(arguments.end(), {"-j", "1"});
  const CliResult inOrder = RunCli(arguments);
  EXPECT_EQ(inOrder.status, 1);
  std::string told;
  for (const std::string& report : reports) told += report;
  EXPECT_EQ(inOrder.err, told + last);
  EXPECT_EQ(out.Files(), alone.Files());
  for (const std::string& file : alone.Files())
    EXPECT_EQ(ReadFileBytes(out.Path() + "/" + file), ReadFileBytes(alone.Path() + "/" + file)) << file;

  // Three workers: the same reports, each whole, in the order the pieces end.
  for (const std::string& file : out.Files()) std::remove((out.Path() + "/" + file).c_str());
  arguments.back() = "3";
  const CliResult shared = RunCli(arguments);
  EXPECT_EQ(shared.status, 1);
  for (const std::string& report : reports) EXPECT_NE(shared.err.find(report), std::string::npos) << report;
  EXPECT_EQ(shared.err.size(), told.size() + last.size()) << shared.err;
  EXPECT_TRUE(shared.err.ends_with(last)) << shared.err;
  for (const std::string& file : alone.Files())
    EXPECT_EQ(ReadFileBytes(out.Path() + "/" + file), ReadFileBytes(alone.Path() + "/" + file)) << file;
}

// The pids of a running command's children, as /proc lists them ("PID PID "), "" while it has none.
std::string ChildrenOf(const CliProcess& command) {
  const std::string pid = std::to_string(command.Pid());
  return ReadFileBytes("/proc/" + pid + "/task/" + pid + "/children");
}

// A worker that a signal or a crash ends in the middle of a piece has that piece told as a shell
// tells it, 128 + the signal, and what it had under way removed; another worker takes over the
// rest. Here one worker renders a piece, then waits for a named pipe that nobody writes until it
// is ended; the command's only child is that worker until then.
TEST(Render, ACollectionCopyEndedByASignalIsToldAndTheRestGoOn) {
  // SIGABRT for a crash: a sanitizer's build catches SIGSEGV itself and ends with its own status.
  for (const int signal : {SIGKILL, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir in, out;
    const std::string first = in.Write("sofyan-rast.nta", ReadFileBytes(NUV_SOURCE_DIR "/examples/sofyan-rast.nta"));
    const std::string stuck = in.Path() + "/stuck.nta";
    ASSERT_EQ(mkfifo(stuck.c_str(), 0600), 0);
    const std::string after = in.Write("sofyan-semai.nta", ReadFileBytes(NUV_SOURCE_DIR "/examples/sofyan-semai.nta"));
    CliProcess render({"render", first, stuck, after, "-o", out.Path() + "/", "-j", "1", "--usul1", "0"}, {});
    std::string children;
    // The worker has written the first piece, made the pipe's output's fresh file and waits for
    // the pipe; no handler of its own sees SIGKILL or a crash, and the command removes that file.
    ASSERT_TRUE(WaitFor([&] {
      children = ChildrenOf(render);
      return !children.empty() && out.Files().size() == 2;
    }));
    ASSERT_EQ(children.find(' '), children.size() - 1) << children;
    ASSERT_EQ(kill(std::stoi(children), signal), 0);
    const CliResult result = render.Wait();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "nuv-cli: " + stuck + " yapılamadı (çıkış durumu " + std::to_string(128 + signal) +
                              "):\nnuv-cli: 3 eser: 2 temiz, 0 yaklaşık, 0 kudümsüz, 1 yapılamadı\n");
    EXPECT_EQ(out.Files(), (std::vector<std::string>{"sofyan-rast.mid", "sofyan-semai.mid"}))
        << "the piece after it is not written, or the ended worker's fresh file is left";
  }
}

// A signal that ends the command ends its copies with it: none goes on writing after the command
// has ended, and each removes its partial output. Here the copy for a named pipe that nobody writes
// would otherwise wait for ever.
TEST(Render, ACollectionEndedByASignalEndsItsCopies) {
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir in, out;
    const std::string stuck = in.Path() + "/stuck.nta";
    ASSERT_EQ(mkfifo(stuck.c_str(), 0600), 0);
    CliProcess render({"render", stuck, "-o", out.Path() + "/", "--usul1", "0"}, {});
    // The copy has made its output's fresh file and waits for the pipe.
    std::string children;
    ASSERT_TRUE(WaitFor([&] {
      children = ChildrenOf(render);
      return !children.empty() && out.Files().size() == 1;
    }));
    const std::string copy = "/proc/" + std::to_string(std::stoi(children));
    render.Signal(signal);
    EXPECT_EQ(render.Wait().status, 128 + signal);
    // Gone, or a zombie that no init reaps.
    EXPECT_TRUE(WaitFor([&] {
      const std::string stat = ReadFileBytes(copy + "/stat");
      return stat.empty() || stat.find(") Z ") != std::string::npos;
    })) << "the copy goes on";
    EXPECT_TRUE(WaitFor([&] { return out.Files().empty(); })) << "a partial output is left";
  }
}

// On a terminal a collection shows one line of progress, which a failure's report clears, and ends
// it with every input counted before the summary.
TEST(Render, OnATerminalACollectionShowsOneLineOfProgress) {
  TempDir in, out, dir;
  std::string inputs;
  for (const std::string example : {"aksak-hicaz", "sofyan-rast", "duyek-huseyni"}) {
    const std::string bytes = ReadFileBytes(NUV_SOURCE_DIR "/examples/" + example + ".nta");
    inputs += " '" + in.Write(example + ".nta", bytes) + "'";
  }
  const std::string missing = in.Path() + "/missing.nta";
  const std::string command = "script -qec \"'" NUV_BINARY_DIR "/nuv-cli' render" + inputs + " '" + missing + "' -o '" +
                              out.Path() + "/' -j 2 --usul1 0 </dev/null\" /dev/null >'" + dir.Path() + "/terminal'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string terminal = ReadFileBytes(dir.Path() + "/terminal");
  // The line's end is cleared where it became shorter (the time left gone at the end).
  const std::string shown = std::regex_replace(terminal, std::regex("\r\033\\[K  render"), "\r  render");
  const std::string last =
      "\r  render: 4 / 4 bitti, 1 yapılamadı\r\nnuv-cli: 4 eser: 3 temiz, 0 yaklaşık, 0 kudümsüz, 1 yapılamadı\r\n";
  ASSERT_GE(shown.size(), last.size()) << terminal;
  EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << terminal;
  EXPECT_EQ(terminal.substr(0, 11), "\r  render: ") << terminal;
  EXPECT_NE(terminal.find("\r\033[Knuv-cli: " + missing + " yapılamadı (çıkış durumu 1):\r\n"), std::string::npos)
      << terminal;
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"aksak-hicaz.mid", "duyek-huseyni.mid", "sofyan-rast.mid"}));
}

// With WAV files the line tells the audio made so far, which ends as the pieces' lengths together:
// here two pieces, each as long as the same piece rendered alone says.
TEST(Render, OnATerminalACollectionTellsTheAudioMade) {
  TempDir in, out, dir;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "4d4s|";
  const std::string a = in.Write("a.nta", NoteFileBytes({{0, 0}}, 2, 4, text));
  in.Write("b.nta", NoteFileBytes({{0, 0}}, 2, 4, text));
  const auto onTerminal = [&](const std::string& arguments) {
    const std::string command = "script -qec \"'" NUV_BINARY_DIR "/nuv-cli' render " + arguments +
                                " </dev/null\" /dev/null >'" + dir.Path() + "/terminal'";
    EXPECT_EQ(std::system(command.c_str()), 0) << arguments;
    return ReadFileBytes(dir.Path() + "/terminal");
  };
  std::smatch alone, together;
  const std::string single = onTerminal("'" + a + "' --wav '" + dir.Path() + "/a.wav'");
  ASSERT_TRUE(std::regex_search(single, alone, std::regex("WAV 0:\\d\\d / 0:(\\d\\d)\r\n$"))) << single;
  const std::string both = onTerminal("'" + a + "' '" + in.Path() + "/b.nta' --wav '" + out.Path() + "/' -j 2");
  ASSERT_TRUE(std::regex_search(both, together,
                                std::regex("\r(?:\033\\[K)?  render: 2 / 2 bitti, (\\d+):(\\d\\d) ses\r\n"
                                           "nuv-cli: 2 eser: 2 temiz, 0 yaklaşık, 0 kudümsüz, 0 yapılamadı\r\n$")))
      << both;
  // Each piece's length in whole seconds as shown, and their sum, which may carry a second more.
  const int seconds = std::stoi(alone[1]), sum = std::stoi(together[1]) * 60 + std::stoi(together[2]);
  EXPECT_GE(sum, 2 * seconds) << both;
  EXPECT_LE(sum, 2 * seconds + 1) << both;
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

// A collection's WAV files are the single renders' byte for byte, the second piece of a worker too:
// nothing the synthesizer played for one piece sounds in the next.
TEST(Render, ACollectionsWavFilesAreTheSingleRenders) {
  TempDir in, out, alone;
  std::vector<std::string> arguments = {"render"};
  const struct {
    std::string name;
    const char* bars;
  } pieces[] = {{"a", "4d4s|4l4t|"}, {"b", "2d|4m4f|"}};
  for (const auto& piece : pieces) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += piece.bars;
    arguments.push_back(in.Write(piece.name + ".nta", NoteFileBytes({{0, 0}}, 2, 4, text)));
    ASSERT_EQ(RunCli({"render", arguments.back(), "--wav", alone.Path() + "/" + piece.name + ".wav", "--tempo1", "240"})
                  .status,
              0);
  }
  arguments.insert(arguments.end(), {"--wav", out.Path() + "/", "-j", "1", "--tempo1", "240"});
  const CliResult result = RunCli(arguments);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(out.Files(), alone.Files());
  for (const std::string& file : alone.Files())
    EXPECT_TRUE(ReadFileBytes(out.Path() + "/" + file) == ReadFileBytes(alone.Path() + "/" + file)) << file;
}

TEST(Render, WavFileHoldsThePiece) {
  TempDir dir;
  // Eight bars of 2/4 at 120 to the quarter: 8 seconds of music and a whole-note closing rest.
  std::string text;
  for (int i = 0; i < 8; ++i) text += "4d4s|";
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 2, 4, text));
  const std::string wav = dir.Path() + "/piece.wav", mid = dir.Path() + "/piece.mid";
  const CliResult result = RunCli({"render", piece, "--wav", wav, "-o", mid, "--tempo1", "120"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "") << "a progress line, though stderr is no terminal";
  const Wav sound = ReadWav(wav);
  ASSERT_TRUE(sound.ok);
  EXPECT_GE(sound.Seconds(), 8.0);  // the notes and their sound dying away, not the closing rest
  EXPECT_LE(sound.Seconds(), 9.5);
  EXPECT_GT(sound.Peak(0.0, 1.0), 1000);
  EXPECT_GT(sound.Peak(7.0, 8.0), 1000);
  EXPECT_FALSE(ReadFileBytes(mid).empty());
  // Without -o the MIDI file it rendered from is a temporary one, gone afterwards.
  const std::string alone = dir.Path() + "/alone.wav";
  ScopedEnv tmp("TMPDIR", dir.Path().c_str());
  EXPECT_EQ(RunCli({"render", piece, "--wav", alone, "--tempo1", "120"}).status, 0);
  // The synthesizer decides where the sound has died away: the same to a few blocks of samples.
  EXPECT_NEAR(ReadWav(alone).Seconds(), sound.Seconds(), 0.05);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"alone.wav", "piece.mid", "piece.nta", "piece.wav"}));
}

// Examples render into WAV files that sound and last as long as their MIDI files play: one in 9/8,
// one with a repeat and its two endings, one that changes its usul.
TEST(Render, ExamplesGiveAWavAsLongAsThePiece) {
  for (const char* example : {"aksak-hicaz.nta", "sofyan-rast.nta", "sofyan-semai.nta"}) {
    SCOPED_TRACE(example);
    TempDir dir;
    const std::string wav = dir.Path() + "/piece.wav", mid = dir.Path() + "/piece.mid";
    const CliResult result =
        RunCli({"render", std::string(NUV_SOURCE_DIR "/examples/") + example, "-o", mid, "--wav", wav, "--usul1", "0"});
    ASSERT_EQ(result.status, 0) << result.err;
    const PlayedPiece piece = ReadPlayedFile(ReadFileBytes(mid));
    // One tempo for the whole file: the metronome of 90 quarter notes, 240 ticks each. The music
    // ends with the melody, before its closing rest of a whole note, and so does the kudüm.
    const long ticks = TotalTicks(piece.melody[0]) - 960;
    EXPECT_LE(TotalTicks(piece.kudum[0]), ticks);
    const double seconds = ticks / 240.0 * 60 / 90;
    ASSERT_GT(seconds, 10.0);
    const Wav sound = ReadWav(wav);
    ASSERT_TRUE(sound.ok);
    EXPECT_GE(sound.Seconds(), seconds);
    EXPECT_LE(sound.Seconds(), seconds + 1.5) << "longer than the piece and its last notes dying away";
    for (double at = 0; at + 2 < seconds - 1.5; at += 2) EXPECT_GT(sound.Peak(at, at + 2), 1000) << "silent at " << at;
  }
}

// A piece that changes usul plays each usul's bars at its own metronome: rendered by FluidSynth, a
// note after more than a minute of both sounds where the two tempos put it, to 10 ms.
TEST(Render, WavPlaysEachUsulAtItsOwnMetronome) {
  TempDir dir;
  // 4/4 bars are the first usul's (at 90), 3/4 bars the second's (at 110); after rests, one note.
  std::string text;
  for (int i = 0; i < 16; ++i) text += "4d4m4s4d|";
  for (int i = 0; i < 10; ++i) text += "4d4m4s|";
  for (int i = 0; i < 3; ++i) text += "4?4?4?|";
  text += "4d4?4?4?|";
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, text));
  const std::string wav = dir.Path() + "/piece.wav";
  const CliResult result =
      RunCli({"render", piece, "--wav", wav, "--tempo1", "90", "--tempo2", "110", "--kudum-volume", "0"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Wav sound = ReadWav(wav);
  ASSERT_TRUE(sound.ok);
  // 64 quarters at 90, 39 at 110, and the 6 ticks before a note sounds, at 90.
  const double noteAt = 64 * 60.0 / 90 + 39 * 60.0 / 110 + 6.0 / 240 * 60 / 90;
  ASSERT_GT(noteAt, 60.0);
  ASSERT_GT(sound.Seconds(), noteAt + 0.5);
  EXPECT_LT(sound.Peak(noteAt - 2.0, noteAt - 0.1), 100) << "the rests before the note are not silent";
  double heard = -1;
  for (double at = noteAt - 0.1; at < noteAt + 0.1 && heard < 0; at += 0.0005)
    if (sound.Peak(at, at + 0.0005) > 100) heard = at;
  ASSERT_GE(heard, 0) << "the last note is not heard near " << noteAt << " s";
  EXPECT_NEAR(heard, noteAt, 0.010);
}

// --gain, else NUV_GAIN, sets the synthesizer's gain: half the gain, half the level. A value that is
// no gain from 0 to 10 is refused before anything is written, naming the option and the range.
TEST(Render, GainSetsTheLevelAndIsChecked) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 4; ++i) text += "4d4s|";
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 2, 4, text));
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont), gain("NUV_GAIN", nullptr);
  const auto peak = [&](const std::vector<std::string>& gainArguments) {
    std::vector<std::string> arguments = {"render", piece, "--wav", dir.Path() + "/piece.wav"};
    arguments.insert(arguments.end(), gainArguments.begin(), gainArguments.end());
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    const Wav sound = ReadWav(dir.Path() + "/piece.wav");
    return sound.ok ? sound.Peak(0, sound.Seconds()) : 0;
  };
  const int atDefault = peak({});
  ASSERT_GT(atDefault, 1000);
  EXPECT_EQ(peak({"--gain", "1.8"}), atDefault) << "the default gain is 1.8";
  EXPECT_NEAR(peak({"--gain=0.9"}), atDefault / 2, atDefault / 20);
  gain.Set("0.9");
  EXPECT_NEAR(peak({}), atDefault / 2, atDefault / 20);
  EXPECT_EQ(peak({"--gain", "1.8"}), atDefault) << "the option wins over the environment";
  gain.Set("");
  EXPECT_EQ(peak({}), atDefault) << "an empty NUV_GAIN is no setting";
  gain.Set(nullptr);

  for (const char* bad : {"11", "-1", "10.5", "abc", "", "1,5", "1e1", "nan", " 2"}) {
    SCOPED_TRACE(bad);
    const std::string out = dir.Path() + "/refused.mid";
    const CliResult result = RunCli({"render", piece, "-o", out, "--gain", bad});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string("nuv-cli: --gain 0 ile 10 arasında bir sayı alır, \"") + bad + "\" değil\n");
    EXPECT_TRUE(ReadFileBytes(out).empty());
  }
  gain.Set("loud");
  const CliResult result = RunCli({"play", piece});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "nuv-cli: NUV_GAIN 0 ile 10 arasında bir sayı alır, \"loud\" değil\n");
}

// On a terminal the rendering shows its progress on one line, in the stop dialog's time format, and
// ends it with the whole piece done.
TEST(Render, OnATerminalOneLineShowsTheRenderingsProgress) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "4d4s|";
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 2, 4, text));  // 40 s at 90
  const std::string command = "script -qec \"'" NUV_BINARY_DIR "/nuv-cli' render '" + piece + "' --wav '" + dir.Path() +
                              "/piece.wav' </dev/null\" /dev/null >'" + dir.Path() + "/terminal'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string terminal = ReadFileBytes(dir.Path() + "/terminal");
  const std::string last = "\r  WAV 0:42 / 0:42\r\n";
  ASSERT_GE(terminal.size(), last.size()) << terminal;
  EXPECT_EQ(terminal.substr(terminal.size() - last.size()), last) << terminal;
  EXPECT_EQ(terminal.substr(0, 9), "\r  WAV 0:") << terminal;
  EXPECT_GT(std::count(terminal.begin(), terminal.end(), '\r'), 2) << "no progress on the way";
}

// The file driver's sound replaces the file there before once the piece has played, whole. The first
// line names the SoundFont, a known one by its name, another by its file's.
TEST(Play, PlaysThroughTheSynthesizerAndWaitsForTheEndWithoutATerminal) {
  TempDir dir;
  const std::string wav = dir.Write("out.wav", "an older recording");
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  ScopedEnv file("NUV_AUDIO_FILE", wav.c_str());
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 2, 4, "8d8r8m8f|"));
  const CliResult result = RunCli({"play", piece, "--tempo1", "240"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "SoundFont: TimGM6mb\nBitince ya da önceden durdurmak için bas: [Enter]\n");
  // Half a second of notes at 240 to the quarter, and the closing rest.
  const Wav sound = ReadWav(wav);
  EXPECT_GT(sound.Seconds(), 0.45);
  EXPECT_GT(sound.Peak(0.0, 0.5), 1000);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"out.wav", "piece.nta"}));

  // A SoundFont of another name, with a tab in it, shown as nuv-cli shows names.
  soundFont.Set(dir.Write("own\tGM.sf2", ReadFileBytes(kSoundFont)).c_str());
  const CliResult own = RunCli({"play", piece, "--tempo1", "240"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(own.err.substr(0, own.err.find('\n')), "SoundFont: own\\tGM.sf2");
}

// On a terminal, one line shows what the stop dialog shows under its button: the usul with its
// strokes as letters and the one now sounding in brackets, the bar as played, and the time.
TEST(Play, OnATerminalOneLineShowsWhatTheStopDialogShows) {
  TempDir dir;
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  ScopedEnv file("NUV_AUDIO_FILE", (dir.Path() + "/out.wav").c_str());
  // Two bars of "Sofyan" (düm of two beats, düm, tek) at 240 to the quarter: two seconds, and a
  // second of closing rest.
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|4s4l4t4d|"));
  // script(1) gives nuv-cli a terminal; its input is at an end, so it waits for the end of the piece.
  const std::string command = "script -qec \"'" NUV_BINARY_DIR "/nuv-cli' play '" + piece +
                              "' --tempo1 240 </dev/null\" /dev/null >'" + dir.Path() + "/terminal'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string terminal = ReadFileBytes(dir.Path() + "/terminal");
  const std::string prompt = "SoundFont: TimGM6mb\r\nBitince ya da önceden durdurmak için bas: [Enter]\r\n";
  ASSERT_EQ(terminal.substr(0, prompt.size()), prompt) << terminal;
  // The line is written again in place as it changes, and ends with the whole piece played.
  std::vector<std::string> shown;
  for (size_t at = prompt.size(); at < terminal.size();) {
    const size_t next = terminal.find('\r', at + 1);
    shown.push_back(terminal.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_GE(shown.size(), 3u) << terminal;
  EXPECT_EQ(shown.back(), "\r\n");
  shown.pop_back();
  // At once the first bar; at the end the last one, with no stroke sounding.
  EXPECT_NE(shown.front().find("Ölçü 1 / 2"), std::string::npos) << shown.front();
  EXPECT_EQ(shown.back(), "\r  Sofyan   D  d  t   Ölçü 2 / 2  0:03 / 0:03 \x1b[K");
  const std::regex line(
      "\r  Sofyan  ( D |\\[D\\])( d |\\[d\\])( t |\\[t\\])  Ölçü ([12]) / 2  0:0[0-3] / 0:0[03] \x1b\\[K");
  int bar = 1;
  for (const std::string& seen : shown) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(seen, parts, line)) << seen;
    EXPECT_LE(std::count(seen.begin(), seen.end(), '['), 2) << "more than one stroke lit: " << seen;
    EXPECT_GE(std::stoi(parts[4]), bar) << "the bar went back: " << seen;
    bar = std::stoi(parts[4]);
  }
}

TEST(Play, DeviceThatCannotBeOpenedEndsWithItsMessage) {
  ScopedEnv driver("NUV_AUDIO_DRIVER", "no-such-driver");
  const CliResult result = RunCli({"play", DataPath("four-four.nta")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Nuv: Nota nuv: MIDI aygıtı açılamadı.\n"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("[Enter]"), std::string::npos) << result.err;
}

}  // namespace

namespace {

// --- nuv-cli import, and scores given to the other commands ---

std::string WithoutTitle(std::string json) { return json.substr(0, json.find(",\"title\":")); }

TEST(CliImport, WritesTheNoteFileTheScoreReadsAs) {
  TempDir dir;
  const std::string score = DataPath("import/repeats.musicxml");
  const std::string out = dir.Path() + "/repeats.nta";
  const CliResult imported = RunCli({"import", score, "-o", out});
  EXPECT_EQ(imported.status, 0);
  EXPECT_EQ(imported.out, "");
  EXPECT_EQ(imported.err, "");
  const std::string bytes = ReadFileBytes(out);
  // Code page 1254 (the segno is one byte, and so is the usul's "î") and CR LF after every line; the
  // trailer holds the usul reading the score chose (2/4 has one) and where the piece came from.
  EXPECT_EQ(bytes,
            "0\r\n0\r\n0\r\n2\r\n4\r\n{2d|[1.\"2r]}[2.\"2m]|\xAB"
            "2F|\xBB"
            "2S|\xAB\xBB"
            "2L|\r\n"
            "usul1=N\xEEm Sofyan\r\n"
            "source=repeats.musicxml\r\n");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"repeats.nta"});

  const CliResult fromScore = RunCli({"info", "--json", score});
  const CliResult fromNoteFile = RunCli({"info", "--json", out});
  EXPECT_EQ(fromScore.status, 0);
  EXPECT_EQ(WithoutTitle(fromScore.out), WithoutTitle(fromNoteFile.out));
}

TEST(CliImport, ApproximationsGoToStderrAndThePieceIsRead) {
  TempDir dir;
  const CliResult imported = RunCli({"import", DataPath("import/two-parts.musicxml"), "-o", dir.Path() + "/a.nta"});
  EXPECT_EQ(imported.status, 3);
  EXPECT_EQ(imported.err, "Nuv: Nota oku: Nota yaklaşık okundu: 1 akor ya da ikinci ses notası atıldı.\n");
  const CliResult third =
      RunCli({"import", "--part", "3", DataPath("import/two-parts.musicxml"), "-o", dir.Path() + "/b.nta"});
  EXPECT_EQ(third.status, 3);
  EXPECT_EQ(third.err, "Nuv: Nota oku: Nota yaklaşık okundu: 3 akor ya da ikinci ses notası atıldı.\n");
  EXPECT_EQ(ReadFileBytes(dir.Path() + "/b.nta"),
            "0\r\n0\r\n0\r\n3\r\n4\r\n2R.|\r\nusul1=Sem\xE2\xEE\r\nsource=two-parts.musicxml\r\n");

  // The other commands read scores too: the message makes it 3, not a failure.
  const CliResult rendered = RunCli({"render", DataPath("import/rhythm.musicxml"), "-o", dir.Path() + "/r.mid"});
  EXPECT_EQ(rendered.status, 3) << rendered.err;
  EXPECT_EQ(ReadFileBytes(dir.Path() + "/r.mid").substr(0, 4), "MThd");
}

TEST(CliImport, AFailureLeavesTheOutputAsItWas) {
  TempDir dir;
  const std::string out = dir.Write("kept.nta", "what was there\r\n");
  const CliResult broken = RunCli({"import", DataPath("import/truncated.musicxml"), "-o", out});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err, "Nuv: Nota oku: MusicXML dosyası bozuk: Start-end tags mismatch (157. bayt).\n");

  // A piece longer than the note line is refused, never cut.
  std::string longPiece = "Sira\tKod\tNota53\tNotaAE\tKoma53\tKomaAE\tPay\tPayda\tMs\tLNS\tBas\tSoz1\tOffset\n";
  longPiece += "1\t51\t\t\t0\t0\t4\t4\t0\t0\t0\tSofyan\t0\n";
  for (int row = 0; row < 40000; ++row)
    longPiece += std::to_string(row + 2) + "\t9\tLa4\tA4\t305\t305\t1\t4\t500\t95\t96\t.\t" +
                 std::to_string((row + 1) / 4) + ((row + 1) % 4 ? ".5" : "") + "\n";
  const CliResult tooLong = RunCli({"import", dir.Write("long.txt", longPiece), "-o", out});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(tooLong.err.find("Nota çok uzun"), std::string::npos) << tooLong.err;

  // A note file is no score to import; an output that cannot be made says why.
  const CliResult noteFile = RunCli({"import", out, "-o", dir.Path() + "/other.nta"});
  EXPECT_EQ(noteFile.status, 1);
  EXPECT_EQ(noteFile.err, "Nuv: Nota oku: Nota dosyası bir MusicXML ya da SymbTr notası değil.\n");
  const std::string nowhere = dir.Path() + "/missing/x.nta";
  const CliResult unwritten = RunCli({"import", DataPath("import/rhythm.musicxml"), "-o", nowhere});
  EXPECT_EQ(unwritten.status, 1);
  EXPECT_EQ(unwritten.err,
            "Nuv: Nota oku: Nota dosyası yazılamadı: " + nowhere + ": Böyle bir dosya ya da klasör yok\n");

  EXPECT_EQ(ReadFileBytes(out), "what was there\r\n");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"kept.nta", "long.txt"}));
}

TEST(CliImport, UsageErrorsNameWhatIsWrong) {
  const std::string usage = "kullanım: nuv-cli import [--part N] [-j N] NOTA... -o ÇIKTI.nta|KLASÖR/\n";
  const std::string score = DataPath("import/rhythm.musicxml");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"import"}, "nota verilmedi"},
      {{"import", score}, "yazılacak bir şey yok: -o ÇIKTI.nta verin"},
      {{"import", "-o", "x.nta"}, "nota verilmedi"},
      {{"import", "--part", "0", score, "-o", "x.nta"}, "--part 1 ile 1000 arasında bir tam sayı alır, 0 değil"},
      {{"import", "--parts", "1", score, "-o", "x.nta"}, "bilinmeyen seçenek --parts"},
      {{"import", score, "-o", ""}, "-o boş olmayan bir dosya adı ister"},
      {{"import", score, "-o", score}, "'" + score + "' ile '" + score + "' aynı dosya"},
      {{"import", score, score, "-o", "x.nta"}, "birden çok nota bir klasöre yazılır: -o KLASÖR/"},
  };
  for (const auto& [arguments, wrong] : cases) {
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.status, 2) << wrong;
    EXPECT_EQ(result.err, "nuv-cli: " + wrong + "\n" + usage);
  }
}

// Several scores into a folder, as each imports alone; one that fails is told and the rest go on.
TEST(CliImport, ACollectionIntoAFolder) {
  TempDir out, other;
  const std::string missing = other.Path() + "/missing.musicxml";
  const CliResult result =
      RunCli({"import", DataPath("import/rhythm.musicxml"), missing, "-o", out.Path() + "/", "-j", "2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("nuv-cli: " + missing + " yapılamadı (çıkış durumu 1):\n  Nuv: Nota oku: "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(out.Files(), std::vector<std::string>{"rhythm.nta"});
  ASSERT_EQ(RunCli({"import", DataPath("import/rhythm.musicxml"), "-o", other.Path() + "/alone.nta"}).status, 3);
  EXPECT_EQ(ReadFileBytes(out.Path() + "/rhythm.nta"), ReadFileBytes(other.Path() + "/alone.nta"));
}

}  // namespace
