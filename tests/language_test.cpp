// The program's two languages: every text in both tables with the same blanks to fill, both dialogs'
// templates alike but for their words, the language picked from NUV_LANG, the menu's choice and the
// locale, nuv-cli's messages and every line of its own in it (info --json keeping its English words),
// and a note file's settings that read alike in either; and the
// usul names in Turkish letters, typed in the spellings of earlier versions too.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ProgramLanguage.h"
#include "platform/os/Settings.h"
#include "res/Instruments.h"
#include "res/Language.h"
#include "score/UsulCatalogue.h"
#include "support/Cli.h"
#include "support/Midi.h"
#include "support/NuvTest.h"

namespace {

constexpr Language kLanguages[] = {Language::Turkish, Language::English};

// The conversions of a printf text in their order ("%d%s"), which the callers fill alike in both
// languages; "%%" is no conversion.
std::string Conversions(std::string_view text) {
  std::string conversions;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%') {
      if (text[i + 1] != '%') conversions += text.substr(i, 2);
      ++i;
    }
  return conversions;
}

// The platform answers in `language` for the life of the object, then in Turkish again, as the test
// main set it.
class ResourcesIn {
 public:
  explicit ResourcesIn(Language language) { UseResources(&ProgramResources(language)); }
  ~ResourcesIn() { UseResources(&ProgramResources(Language::Turkish)); }
  ResourcesIn(const ResourcesIn&) = delete;
  ResourcesIn& operator=(const ResourcesIn&) = delete;
};

TEST(StringTables, EveryIdHasATextInBothLanguagesWithTheSameConversions) {
  for (const Language language : kLanguages) {
    const Language other = language == Language::Turkish ? Language::English : Language::Turkish;
    for (const StringResource& string : StringTable(language)) {
      const std::string_view there = LanguageText(other, string.id);
      EXPECT_FALSE(there.empty()) << "id " << string.id << " has no text in " << LanguageCode(other);
      EXPECT_FALSE(string.text.empty()) << "id " << string.id << " in " << LanguageCode(language);
      EXPECT_EQ(Conversions(there), Conversions(string.text)) << "id " << string.id;
    }
  }
  EXPECT_EQ(StringTable(Language::Turkish).size(), StringTable(Language::English).size());
}

TEST(StringTables, EachLanguageAnswersInItsOwnWords) {
  const struct {
    Language language;
    UINT id;
    const char* text;
  } cases[] = {
      {Language::Turkish, IDS_NO_KUDUM, "Kudüm yok"},
      {Language::English, IDS_NO_KUDUM, "No kudüm"},
      {Language::Turkish, IDS_CHOOSE_USUL, "Listeden seçiniz"},
      {Language::English, IDS_CHOOSE_USUL, "Choose from the list"},
      {Language::English, IDS_PLAY_BAR, "Bar %d / %d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageText(c.language, c.id), c.text);
    ResourcesIn resources(c.language);
    EXPECT_STREQ(ResourceText(c.id), c.text);
  }
  ResourcesIn english(Language::English);
  EXPECT_EQ(FindDialogTemplate(IDD_NUV_DIALOG)->controls[0].text, "&Read");
  EXPECT_EQ(FindDialogTemplate(IDD_AUDIO_DIALOG)->controls[4].text, "&Cancel");
}

// The two languages' dialogs differ in their words only: the same controls in the same places, and
// a word in English wherever there is one in Turkish.
TEST(DialogTemplates, BothLanguagesHaveTheSameDialogsWithWordsInEach) {
  const std::span<const DialogTemplate> turkish = DialogTemplates(Language::Turkish);
  const std::span<const DialogTemplate> english = DialogTemplates(Language::English);
  ASSERT_EQ(turkish.size(), english.size());
  for (size_t d = 0; d < turkish.size(); ++d) {
    const DialogTemplate& tr = turkish[d];
    const DialogTemplate& en = english[d];
    EXPECT_EQ(tr.id, en.id);
    EXPECT_EQ(tr.cx, en.cx);
    EXPECT_EQ(tr.cy, en.cy);
    EXPECT_FALSE(en.caption.empty());
    ASSERT_EQ(tr.controls.size(), en.controls.size()) << tr.id;
    for (size_t i = 0; i < tr.controls.size(); ++i) {
      const ControlTemplate& a = tr.controls[i];
      const ControlTemplate& b = en.controls[i];
      EXPECT_EQ(a.id, b.id);
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(std::vector<int>({a.x, a.y, a.cx, a.cy}), std::vector<int>({b.x, b.y, b.cx, b.cy}));
      EXPECT_EQ(a.text.empty(), b.text.empty()) << "dialog " << tr.id << ", control " << i;
      ASSERT_EQ(a.initialEntries.size(), b.initialEntries.size()) << "dialog " << tr.id << ", control " << i;
      for (size_t e = 0; e < a.initialEntries.size(); ++e)
        EXPECT_EQ(a.initialEntries[e].empty(), b.initialEntries[e].empty()) << a.initialEntries[e];
    }
  }
}

TEST(LanguageChoice, NuvLangThenTheMenusChoiceThenTheLocale) {
  const struct {
    const char* nuvLang;
    std::string_view chosen;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  } cases[] = {
      {nullptr, "", nullptr, nullptr, "tr_TR.UTF-8", Language::Turkish},
      {nullptr, "", nullptr, nullptr, "en_GB.UTF-8", Language::English},
      {nullptr, "", nullptr, nullptr, "C.UTF-8", Language::English},
      {nullptr, "", nullptr, nullptr, nullptr, Language::English},
      {nullptr, "", nullptr, nullptr, "", Language::English},
      {nullptr, "", nullptr, "tr_TR", "de_DE", Language::Turkish},  // LC_MESSAGES before LANG
      {nullptr, "", "de_DE", "tr_TR", "tr_TR", Language::English},  // LC_ALL before both
      {nullptr, "", "", "tr_TR", "de_DE", Language::Turkish},       // an empty one is not set
      {nullptr, "", nullptr, nullptr, "tr", Language::Turkish},
      {nullptr, "", nullptr, nullptr, "et_EE.UTF-8", Language::English},
      {"en", "", nullptr, nullptr, "tr_TR.UTF-8", Language::English},
      {"tr", "", "C", nullptr, nullptr, Language::Turkish},
      {"TR", "", nullptr, nullptr, nullptr, Language::Turkish},
      {"de", "", nullptr, nullptr, "tr_TR", Language::Turkish},  // another language: NUV_LANG is passed over
      {"", "", nullptr, nullptr, "tr_TR", Language::Turkish},
      {nullptr, "en", nullptr, nullptr, "tr_TR.UTF-8", Language::English},
      {nullptr, "tr", "en_US", nullptr, nullptr, Language::Turkish},
      {"en", "tr", nullptr, nullptr, "tr_TR", Language::English},
      {nullptr, "xx", nullptr, nullptr, "tr_TR", Language::Turkish},
  };
  for (const auto& c : cases) {
    const Language picked = PickLanguage({c.nuvLang, c.chosen, c.lcAll, c.lcMessages, c.lang});
    EXPECT_EQ(picked, c.expected) << (c.nuvLang ? c.nuvLang : "-") << " " << c.chosen << " "
                                  << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
                                  << (c.lang ? c.lang : "-");
  }
  // The same from the process's environment.
  ScopedEnv nuvLang("NUV_LANG", nullptr);
  ScopedEnv lcAll("LC_ALL", nullptr);
  ScopedEnv lcMessages("LC_MESSAGES", nullptr);
  ScopedEnv lang("LANG", "tr_TR.UTF-8");
  EXPECT_EQ(EnvironmentLanguage(), Language::Turkish);
  lang.Set("en_US.UTF-8");
  EXPECT_EQ(EnvironmentLanguage(), Language::English);
  nuvLang.Set("tr");
  EXPECT_EQ(EnvironmentLanguage(), Language::Turkish);
}

// The menu's choice is spoken at once, kept, and picks the language of the next start over the
// locale.
TEST(LanguageChoice, TheMenuKeepsTheChoiceForTheNextStart) {
  ScopedEnv nuvLang("NUV_LANG", nullptr);
  ScopedEnv lcAll("LC_ALL", nullptr);
  ScopedEnv lcMessages("LC_MESSAGES", nullptr);
  ScopedEnv lang("LANG", "tr_TR.UTF-8");
  for (const Language language : {Language::English, Language::Turkish}) {
    DialogSession session;
    session.user.ChooseSystemMenu(language == Language::English ? IDM_LANGUAGE_ENGLISH : IDM_LANGUAGE_TURKISH);
    session.user.Do([language](HeadlessWindowSystem& user) {
      EXPECT_EQ(Text(user, IDC_READ), language == Language::English ? "&Read" : "&Oku");  // at once
    });
    session.Run();
    EXPECT_EQ(CurrentSettings().Value(kLanguageSetting), LanguageCode(language));
    EXPECT_TRUE(session.user.Messages().empty());
    EXPECT_EQ(ProgramLanguage(), language);
  }
  lang.Set("en_US.UTF-8");
  EXPECT_EQ(ProgramLanguage(), Language::Turkish) << "the choice goes before the locale";
  nuvLang.Set("en");
  EXPECT_EQ(ProgramLanguage(), Language::English) << "NUV_LANG goes before the choice";
  CurrentSettings().SetValue(kLanguageSetting, "");
}

// nuv-cli says its messages in the language picked, from NUV_LANG or from the locale.
TEST(LanguageChoice, NuvCliSpeaksTheLanguagePicked) {
  const struct {
    const char* environment;
    Language language;
  } cases[] = {
      {"NUV_LANG=en", Language::English},
      {"NUV_LANG=tr LANG=en_US.UTF-8", Language::Turkish},
      {"env -u NUV_LANG -u LC_ALL -u LC_MESSAGES LANG=tr_TR.UTF-8", Language::Turkish},
      {"env -u NUV_LANG -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8", Language::English},
  };
  for (const auto& c : cases) {
    const CliResult result = RunCli({"info", DataPath("message-b.nta")}, c.environment);
    char text[256];
    std::snprintf(text, sizeof text, LanguageText(c.language, IDS_BROKEN_BEAT).data(), 0);
    EXPECT_EQ(result.err, std::string(LanguageText(c.language, IDS_READ_CAPTION)) + ": " + text + "\n")
        << c.environment;
  }
}

// The words of one string table that the other never uses, four bytes long at least (the strokes'
// "tek" and "düm" are the kudüm's in both), option names and the key "[Enter]" taken out, as the
// keyboard and the command line write them: what a run in the other language must not say.
std::set<std::string> WordsOf(std::string_view text) {
  std::set<std::string> words;
  std::string word;
  const auto end = [&] {
    if (word.size() >= 4) words.insert(word);
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {  // --usul1, --audio-format: options
      end();
      while (i < text.size() && text[i] != ' ' && text[i] != ',') ++i;
      continue;
    }
    if (text.substr(i).starts_with("[Enter]")) {
      end();
      i += std::string_view("[Enter]").size() - 1;
      continue;
    }
    if (std::isalpha(c) || c >= 0x80)
      word += static_cast<char>(std::tolower(c));
    else
      end();
  }
  end();
  return words;
}

// And the words nuv-cli says most, which a text left untranslated in the other table would share
// with it.
constexpr const char* kTurkishWords[] = {"kullanım", "verilmedi",  "bilinmeyen", "seçenek",   "ister",  "alır",
                                         "dosyası",  "yapılamadı", "bitti",      "temiz",     "eser",   "uyarı",
                                         "ölçüler",  "başlık",     "donanım",    "seçilmedi", "klasör", "değil"};
constexpr const char* kEnglishWords[] = {"usage", "given",  "unknown",   "option", "needs",  "takes",
                                         "file",  "failed", "done",      "clean",  "pieces", "warning",
                                         "bars",  "title",  "signature", "none",   "chosen", "such"};

std::set<std::string> OnlyWordsOf(Language language) {
  const Language other = language == Language::Turkish ? Language::English : Language::Turkish;
  std::set<std::string> theirs, own;
  for (const StringResource& string : StringTable(other)) theirs.merge(WordsOf(string.text));
  for (const StringResource& string : StringTable(language)) own.merge(WordsOf(string.text));
  std::set<std::string> only;
  for (const std::string& word : own)
    if (!theirs.contains(word)) only.insert(word);
  for (const char* word : language == Language::Turkish ? std::span(kTurkishWords) : std::span(kEnglishWords)) {
    EXPECT_TRUE(own.contains(word)) << word << " is no word of the " << LanguageCode(language) << " table";
    only.insert(word);
  }
  return only;
}

// The Turkish table writes Turkish with its letters: none of its words as a keyboard without them
// would spell it (the usuls' "usûl" too; option names and the values typed after them aside).
TEST(StringTables, TurkishIsSpelledWithTheTurkishLetters) {
  const std::set<std::string> words = [] {
    std::set<std::string> all;
    for (const StringResource& string : StringTable(Language::Turkish)) all.merge(WordsOf(string.text));
    return all;
  }();
  for (const char* ascii :
       {"usul",   "usuller",  "olcu",       "olculer",    "secilmedi", "seciniz",  "dosyasi", "cikti",
        "klasor", "degil",    "yapilamadi", "kullanim",   "baslik",    "donanim",  "uyari",   "sayi",
        "alir",   "kudumsuz", "yaklasik",   "calinamadi", "acilamadi", "okunamadi"})
    EXPECT_FALSE(words.contains(ascii)) << ascii;
  EXPECT_TRUE(words.contains("usûl") && words.contains("değil") && words.contains("kullanım"));
}

// Every command of nuv-cli, under the locale or NUV_LANG, says all it says to a person in one
// language: none of the other table's own words on stdout or stderr, some of its own, and its
// lines as the table words them.
TEST(LanguageChoice, NuvCliSaysEveryLineInOneLanguage) {
  TempDir dir;
  const std::string p1 = dir.Write("p1.nta", NoteFileBytes({{0, 0}}, 4, 4, "4D4R4M4F|4S4L4T|4D4R4M4F|"));
  const std::string p2 = dir.Write("p2.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m|4d4r4m|"));
  const std::string missing = dir.Path() + "/p3.nta";
  const std::string nineEighths = DataPath("nine-eighths.nta");
  const std::string folder = dir.Path() + "/mid/";
  std::filesystem::create_directory(folder);
  const std::string play = "NUV_AUDIO_DRIVER=file NUV_AUDIO_FILE=" + dir.Path() + "/p.wav ";
  const struct {
    std::vector<std::string> arguments;
    std::string shell;  // before the language's variables
    int status;
  } commands[] = {
      {{"info", nineEighths}, "", 0},
      {{"info", p1}, "", 0},  // two usuls, one bar one beat short: a warning
      {{"info", p2}, "", 0},  // bars short of the time signature: a warning
      {{"info", missing}, "", 1},
      {{"info"}, "", 2},
      {{"--help"}, "", 0},
      {{"launch"}, "", 2},
      {{"render", nineEighths, "-o", dir.Path() + "/p.mid"}, "", 0},  // no usul chosen: which to choose
      {{"render", p1, p2, missing, "-o", folder, "-j", "1"}, "", 1},
      {{"render", p1, "-o", dir.Path() + "/no/p.mid"}, "", 1},
      {{"render", p1, "-o", dir.Path() + "/p.mid", "--tempo1", "3"}, "", 2},
      {{"render", p1, "-o", p1}, "", 2},
      {{"play", nineEighths, "--tempo1", "480"}, play, 0},
      {{"play", p1, "--loop", "3-2"}, "", 2},
      {{"engrave", missing, "-o", dir.Path() + "/p.pdf"}, "", 1},
      {{"engrave", p1, "-o", dir.Path() + "/p.doc"}, "", 2},
      {{"export", missing, "-o", dir.Path() + "/p.musicxml"}, "", 1},
      {{"import", missing + ".musicxml", "-o", dir.Path() + "/p.nta"}, "", 1},
      {{"import", p1}, "", 2},
  };
  const struct {
    const char* environment;
    Language language;
  } runs[] = {
      {"env -u NUV_LANG -u LC_ALL -u LC_MESSAGES LANG=tr_TR.UTF-8", Language::Turkish},
      {"env -u NUV_LANG -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8", Language::English},
      {"NUV_LANG=tr LANG=en_US.UTF-8", Language::Turkish},
      {"NUV_LANG=en LANG=tr_TR.UTF-8", Language::English},
  };
  const std::set<std::string> turkishOnly = OnlyWordsOf(Language::Turkish);
  const std::set<std::string> englishOnly = OnlyWordsOf(Language::English);
  ASSERT_TRUE(turkishOnly.contains("verilmedi") && englishOnly.contains("given"));
  for (const auto& run : runs) {
    const bool turkish = run.language == Language::Turkish;
    std::string all;  // everything every command said in this run
    for (const auto& command : commands) {
      const CliResult result = RunCli(command.arguments, command.shell + run.environment);
      const std::string said = result.out + result.err;
      std::string line;
      for (const std::string& argument : command.arguments) line += argument + " ";
      SCOPED_TRACE(std::string(run.environment) + ": " + line);
      EXPECT_EQ(result.status, command.status) << said;
      std::set<std::string> mine, foreign;
      for (const std::string& word : WordsOf(said)) {
        if ((turkish ? englishOnly : turkishOnly).contains(word)) foreign.insert(word);
        if ((turkish ? turkishOnly : englishOnly).contains(word)) mine.insert(word);
      }
      EXPECT_TRUE(foreign.empty()) << "words of the other language: " << *foreign.begin() << "\n" << said;
      EXPECT_FALSE(mine.empty()) << said;
      all += said;
    }
    // A few lines as they are worded, one of each kind.
    const char* const lines[][2] = {
        {"kullanım: nuv-cli info [--json] NOTA.nta\n", "usage: nuv-cli info [--json] FILE.nta\n"},
        {"nuv-cli: nota dosyası verilmedi\n", "nuv-cli: no note file given\n"},
        {"nuv-cli: bilinmeyen komut launch\n", "nuv-cli: unknown command launch\n"},
        {"Usûl: seçilmedi\n", "Usul: none chosen\n"},
        {"Ölçüler: 2 ölçü, 4/4 ve 1 ölçü, 3/4\n", "Bars: 2 bars, 4/4 and 1 bar, 3/4\n"},
        {"Ölçüler: 2 ölçü, 3/4\n", "Bars: 2 bars, 3/4\n"},
        {"nuv-cli: 3 eser: 2 temiz, 0 yaklaşık, 0 kudümsüz, 1 yapılamadı\n",
         "nuv-cli: 3 pieces: 2 clean, 0 approximated, 0 without kudüm, 1 failed\n"},
        {": Böyle bir dosya ya da klasör yok\n", ": No such file or directory\n"},
        {"nuv-cli: --tempo1 4 ile 60000000 arasında bir tam sayı alır, 3 değil\n",
         "nuv-cli: --tempo1 takes a whole number from 4 to 60000000, not 3\n"},
        {"' ile '", "' and '"},
        {"nuv-cli: ÇIKTI .pdf, .svg, .png ya da .ly ile bitmeli\n",
         "nuv-cli: OUT must end in .pdf, .svg, .png or .ly\n"},
    };
    for (const auto& pair : lines)
      EXPECT_NE(all.find(pair[turkish ? 0 : 1]), std::string::npos) << run.environment << ": " << pair[turkish ? 0 : 1];
  }
}

// info --json keeps the names scripts read, whatever the language: the catalogue's earlier names and
// the lists' own "Kudüm yok" and "Listeden seciniz"; the names as shown stand beside them.
TEST(LanguageChoice, InfoJsonKeepsItsNamesInEveryLanguage) {
  for (const char* environment : {"NUV_LANG=tr", "NUV_LANG=en"}) {
    const CliResult result = RunCli({"info", "--json", DataPath("nine-eighths.nta")}, environment);
    EXPECT_NE(result.out.find(R"("Mürekeb Semâî","Kudüm yok"],"usulList2":[])"), std::string::npos)
        << environment << "\n"
        << result.out;
    EXPECT_NE(result.out.find(R"("usulText1":"Listeden seciniz")"), std::string::npos) << environment << "\n"
                                                                                       << result.out;
  }
  const CliResult english = RunCli({"info", "--json", DataPath("nine-eighths.nta")}, "NUV_LANG=en");
  EXPECT_NE(english.out.find(R"("usulTextShown1":"Choose from the list")"), std::string::npos) << english.out;
  // What the plain output tells in the run's language, --json tells in the words scripts read.
  TempDir dir;
  const std::string piece = dir.Write("p.nta", NoteFileBytes({{9, 0}}, 4, 4, "4d4r4m|4d4r4m|"));
  for (const char* environment : {"NUV_LANG=tr", "NUV_LANG=en"}) {
    const CliResult result = RunCli({"info", "--json", piece}, environment);
    EXPECT_NE(result.out.find(R"("keySignature":"mi with code 9, which alters nothing",)"
                              R"("bars":[{"usul":1,"count":2,"beats":3}],"warnings":["the bars hold 3/4, which does )"
                              R"(not fill the time signature 4/4: the usuls offered are those of 3 beats"])"),
              std::string::npos)
        << environment << "\n"
        << result.out;
  }
}

// The lists' Turkish names choose their entries in English too, as a script written for them names
// them; the English ones choose theirs.
TEST(LanguageChoice, NuvCliTakesTheTurkishNamesInEnglish) {
  TempDir dir;
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 9, 8, "8D8R8M8F8S8L8T8d8r|"));
  const auto render = [&](const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"render", piece, "-o", dir.Path() + "/out.mid"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CliResult result = RunCli(arguments, "NUV_LANG=en");
    EXPECT_EQ(result.status, 0) << result.err;
    return ReadFileBytes(dir.Path() + "/out.mid");
  };
  const std::string byNumber = render({"--inst1", "1", "--inst2", "9", "--usul1", "5"});  // 5: "No kudüm"
  EXPECT_EQ(render({"--inst1", "Piyano (tiz)", "--inst2", "kilise orgu", "--usul1", "Kudüm yok"}), byNumber);
  EXPECT_EQ(render({"--inst1", "piano (high)", "--inst2", "Church organ", "--usul1", "no kudüm"}), byNumber);
  EXPECT_NE(render({"--inst1", "1", "--inst2", "keman", "--usul1", "5"}), byNumber);
}

// A note file keeps its instruments and its "no kudüm" in Turkish, so that the settings written in
// one language read in the other.
TEST(LanguageChoice, TheNoteFilesSettingsReadAlikeInBothLanguages) {
  TempDir dir;
  const std::string path =
      dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 9, 8, "8D8R8M8F8S8L8T8d8r|") + "inst1=Harp\r\ninst2=Keman\r\n");
  {
    ResourcesIn english(Language::English);
    int noKudum = -1;  // the last entry of the usul list
    {
      DialogSession look;
      look.user.Press(IDC_READ);
      look.user.AnswerFile(path);
      look.user.Do([&](HeadlessWindowSystem& user) {
        const std::vector<std::string> usuls = user.EntriesOf(IDC_USUL1);
        ASSERT_GE(usuls.size(), 2u);
        EXPECT_EQ(usuls.back(), "No kudüm");
        noKudum = static_cast<int>(usuls.size()) - 1;
      });
      look.Run();
    }
    DialogSession session;
    session.user.Press(IDC_READ);
    session.user.AnswerFile(path);
    session.user.Do([](HeadlessWindowSystem& user) {
      EXPECT_EQ(Text(user, IDC_INSTRUMENT1), kInstruments1[7].english);
      EXPECT_EQ(Text(user, IDC_INSTRUMENT2), "Violin");
    });
    session.user.Pick(IDC_INSTRUMENT2, 4);  // "Flute"
    session.user.Pick(IDC_USUL1, noKudum);
    session.user.ChooseSystemMenu(IDM_WRITE_SETTINGS);
    session.Run();
    EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];
  }
  const std::string written = ReadFileBytes(path);
  EXPECT_NE(written.find("\r\nusul1=Kud\xFCm yok\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\ninst2=Fl\xFCt\r\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("Flute"), std::string::npos) << written;
  DialogSession turkish;
  turkish.user.Press(IDC_READ);
  turkish.user.AnswerFile(path);
  turkish.user.Do([](HeadlessWindowSystem& user) {
    EXPECT_EQ(Text(user, IDC_USUL1), "Kudüm yok");
    EXPECT_EQ(Text(user, IDC_INSTRUMENT1), "Harp");
    EXPECT_EQ(Text(user, IDC_INSTRUMENT2), "Flüt");
  });
  turkish.Run();
  EXPECT_TRUE(turkish.user.Messages().empty()) << turkish.MessageTexts()[0];
}

}  // namespace

// The usul names in Turkish letters, and the spellings earlier versions showed, which a user may
// still type: both choose the same entry as its number does.
TEST(UsulSpelling, OldAndNewSpellingsChooseTheSameUsul) {
  const struct {
    const char* typed;
    const char* name;  // the catalogue's name now
    int beats;
  } cases[] = {
      {"Türk Aksagi", "Türk Aksağı", 5},
      {"Mürekkeb Nim Sofyan", "Mürekkeb Nîm Sofyan", 6},
      {"Aksak (Cifte Sofyan)", "Aksak (Çifte Sofyan)", 9},
      {"Raks aksagi", "Raks aksağı", 9},
      {"Mürekeb Semâî", "Mürekkeb Semâî", 9},
      {"Ikiz Aksak", "İkiz Aksak", 12},
      {"Nîm  Evsat", "Nîm Evsat", 13},
      {"Sarki Devr-i Revâni", "Şarkı Devr-i Revânî", 13},
      {"Bektasî Devr-i Revâni", "Bektaşî Devr-i Revânî", 13},
      {"Cember", "Çember", 24},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const UsulFamily family = FindUsulFamily(c.beats);
    int entry = -1;
    for (int i = 0; i < family.size; ++i)
      if (UsulCatalogue[static_cast<size_t>(family.first + i)].name == c.name) entry = i;
    ASSERT_GE(entry, 0) << c.name;
    std::string notes;
    for (int i = 0; i < c.beats; ++i) notes += "8D";
    const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, c.beats, 8, notes + "|"));
    const auto render = [&](const std::string& usul, const std::string& out) {
      const CliResult result = RunCli({"render", piece, "-o", dir.Path() + "/" + out, "--usul1", usul});
      EXPECT_EQ(result.status, 0) << usul << ": " << result.err;
      return ReadFileBytes(dir.Path() + "/" + out);
    };
    const std::string byNumber = render(std::to_string(entry), "number.mid");
    EXPECT_FALSE(byNumber.empty()) << c.name;
    EXPECT_EQ(render(c.typed, "old.mid"), byNumber) << c.typed;
    EXPECT_EQ(render(c.name, "new.mid"), byNumber) << c.name;
  }
}
