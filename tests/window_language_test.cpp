// The main dialog's language switched while it runs: its labels, buttons, lists, caption and menus in
// the other language at once, with what is chosen and typed kept; the menu bar with the window menu's
// commands; the About box's lines; the read command's filters.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/ProgramLanguage.h"
#include "import/ScoreImport.h"
#include "platform/Template.h"
#include "platform/mci/Mci.h"
#include "platform/os/Settings.h"
#include "res/Language.h"
#include "support/Midi.h"
#include "support/NuvTest.h"

namespace {

// Two usuls, each of a family to choose from.
const std::string kTwoUsuls = NoteFileBytes({{0, 0}}, 9, 8, "8D8R8M8F8S8L8T8d8r|8D8R8M8F8S8L|");

// The main dialog's controls, in template order.
const std::vector<int> kControlIdList = [] {
  std::vector<int> ids;
  for (const ControlTemplate& t : DialogTemplates(Language::Turkish)[0].controls) ids.push_back(t.id);
  return ids;
}();

// What the user sees of each control, and the menus.
struct Shown {
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> entries;
  std::vector<int> selections;
  std::string caption;
  std::vector<std::string> menus;  // the window menu's texts, then the menu bar's titles and entries

  bool operator==(const Shown&) const = default;
};

Shown ShownBy(const HeadlessWindowSystem& user) {
  Shown shown;
  HWND dialog = user.TopWindow();
  for (const auto& control : dialog->children) {
    shown.texts.push_back(control->text);
    shown.entries.push_back(control->entries);
    shown.selections.push_back(control->curSel);
  }
  shown.caption = dialog->text;
  for (const MenuItem& item : dialog->systemMenu)
    shown.menus.push_back(item.text + (item.flags & MF_CHECKED ? "*" : ""));
  for (const MenuBarMenu& menu : dialog->menuBar) {
    shown.menus.push_back(menu.title);
    for (const MenuItem& item : menu.items) shown.menus.push_back(item.text + (item.flags & MF_CHECKED ? "*" : ""));
  }
  return shown;
}

// Each test leaves the program as the test main started it: in Turkish, with no language chosen.
class WindowLanguage : public testing::Test {
 protected:
  void TearDown() override {
    SwitchLanguage(Language::Turkish);
    CurrentSettings().SetValue(kLanguageSetting, "");
  }
  ScopedEnv m_nuvLang{"NUV_LANG", nullptr};
};

TEST_F(WindowLanguage, TheMenuSwitchesTheDialogAtOnceAndKeepsWhatIsChosen) {
  DialogSession session;
  session.QueueRead(kTwoUsuls);
  session.user.Pick(IDC_USUL1, 1);  // the second asks still
  session.user.Pick(IDC_INSTRUMENT1, 2);
  session.user.Pick(IDC_AHENG, 5);
  session.user.Type(IDC_TEMPO1, "120");
  Shown turkish;
  session.user.Do([&](HeadlessWindowSystem& user) { turkish = ShownBy(user); });
  session.user.ChooseSystemMenu(IDM_LANGUAGE_ENGLISH);
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_EQ(CurrentLanguage(), Language::English);
    const DialogTemplate& english = DialogTemplates(Language::English)[0];
    ASSERT_EQ(english.id, IDD_NUV_DIALOG);
    HWND dialog = user.TopWindow();
    EXPECT_EQ(dialog->dialogTemplate, &english);
    for (size_t i = 0; i < english.controls.size(); ++i) {
      const ControlTemplate& t = english.controls[i];
      const WindowState& control = *dialog->children[i];
      EXPECT_EQ(control.controlTemplate, &t) << i;
      if (t.kind == ControlKind::Label || t.kind == ControlKind::PushButton) {
        EXPECT_EQ(control.text, t.text) << i;
      }
    }
    EXPECT_EQ(Text(user, IDC_READ), "&Read");
    EXPECT_EQ(Entries(user, IDC_INSTRUMENT1), std::vector<std::string>(english.controls[6].initialEntries.begin(),
                                                                       english.controls[6].initialEntries.end()));
    EXPECT_EQ(user.CurrentEntryOf(IDC_INSTRUMENT1), 2);
    EXPECT_EQ(Text(user, IDC_INSTRUMENT1), Entries(user, IDC_INSTRUMENT1)[2]);
    EXPECT_EQ(user.CurrentEntryOf(IDC_AHENG), 5);
    EXPECT_EQ(Text(user, IDC_TEMPO1), "120");
    // The usul lists: their names and choices stay, "Kudüm yok" and "Listeden seçiniz" are said in
    // English.
    int asking = 0;
    for (const int id : {IDC_USUL1, IDC_USUL2}) {
      const auto at =
          static_cast<size_t>(std::find(kControlIdList.begin(), kControlIdList.end(), id) - kControlIdList.begin());
      std::vector<std::string> entries = turkish.entries[at];
      ASSERT_FALSE(entries.empty()) << id;
      entries.back() = "No kudüm";
      EXPECT_EQ(Entries(user, id), entries);
      EXPECT_EQ(user.CurrentEntryOf(id), turkish.selections[at]);
      const bool asks = turkish.texts[at] == "Listeden seçiniz";
      asking += asks;
      EXPECT_EQ(Text(user, id), asks ? "Choose from the list" : entries[static_cast<size_t>(turkish.selections[at])]);
    }
    EXPECT_EQ(asking, 1) << "one list asks for a choice, the other has one";
    EXPECT_EQ(user.TopTitle(), "Nuv - piece.nta");
    // The menus, English checked.
    EXPECT_EQ(dialog->systemMenu[1].text, "&About Nuv...");
    EXPECT_EQ(dialog->systemMenu.back().text, "English");
    EXPECT_EQ(dialog->systemMenu.back().flags, MF_CHECKED);
    ASSERT_EQ(dialog->menuBar.size(), 3u);
    EXPECT_EQ(dialog->menuBar[1].title, "Settings");
  });
  // And back: everything as it was.
  session.user.ChooseSystemMenu(IDM_LANGUAGE_TURKISH);
  session.user.Do([&](HeadlessWindowSystem& user) { EXPECT_EQ(ShownBy(user), turkish); });
  session.user.PressEscape();
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_TRUE(session.user.ScriptErrors().empty());
  EXPECT_EQ(CurrentSettings().Value(kLanguageSetting), "tr");
}

// A dialog opened after the switch is made in the new language; the caption of a note line that did
// not read follows too.
TEST_F(WindowLanguage, DialogsOpenedAfterTheSwitchAndTheEmptyCaptionSpeakIt) {
  DialogSession session;
  session.QueueRead("0\r\n0\r\n0\r\n4\r\n4\r\n\n");  // no note line
  session.user.Do([](HeadlessWindowSystem& user) { EXPECT_EQ(user.TopTitle(), "Nuv - [boş]"); });
  session.user.ChooseSystemMenu(IDM_LANGUAGE_ENGLISH);
  session.user.Do([](HeadlessWindowSystem& user) { EXPECT_EQ(user.TopTitle(), "Nuv - [empty]"); });
  session.user.ChooseSystemMenu(IDM_AUDIO_OUTPUT);
  session.user.Do([](HeadlessWindowSystem& user) {
    EXPECT_EQ(user.TopTitle(), "Nuv: Sound output");
    EXPECT_EQ(Text(user, IDCANCEL), "&Cancel");
  });
  session.user.PressEscape();
  session.user.PressEscape();
  session.Run();
  EXPECT_TRUE(session.user.ScriptErrors().empty());
}

// NUV_LANG goes first at the next start: a choice of the other language is told so, in its words.
TEST_F(WindowLanguage, AChoiceAgainstNuvLangIsToldTheNextStartSpeaksNuvLang) {
  const struct {
    const char* nuvLang;
    UINT chosen;
    bool told;
  } cases[] = {
      {"tr", IDM_LANGUAGE_ENGLISH, true}, {"en", IDM_LANGUAGE_ENGLISH, false}, {"TR", IDM_LANGUAGE_TURKISH, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nuvLang);
    ScopedEnv nuvLang("NUV_LANG", c.nuvLang);
    DialogSession session;
    session.user.ChooseSystemMenu(c.chosen);
    session.Run();
    ASSERT_EQ(session.user.Messages().size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(session.user.Messages()[0].text,
                "Your choice is kept, but as NUV_LANG=tr is set, Nuv speaks its language again at its next start.\n");
    }
    SwitchLanguage(Language::Turkish);
  }
}

// The sound settings and the language without the right button: the menu bar holds them, with the
// window menu's commands and words (tests/qt/ chooses them on the screen).
TEST_F(WindowLanguage, TheMenuBarHoldsTheSoundSettingsAndTheLanguages) {
  DialogSession session;
  session.user.Do([](HeadlessWindowSystem& user) {
    const std::vector<MenuBarMenu>& bar = user.TopWindow()->menuBar;
    ASSERT_EQ(bar.size(), 3u);
    const std::vector<std::pair<std::string, std::vector<UINT>>> expected = {
        {"Dosya", {IDM_WRITE_SETTINGS, IDM_SAVE_SCORE, IDM_SAVE_MUSICXML, IDM_SAVE_AUDIO}},
        {"Ayarlar", {IDM_AUDIO_OUTPUT, IDM_SOUNDFONT, 0, IDM_LANGUAGE_TURKISH, IDM_LANGUAGE_ENGLISH}},
        {"Yardım", {IDM_ABOUTBOX}},
    };
    const std::vector<MenuItem>& window = user.TopWindow()->systemMenu;
    for (size_t m = 0; m < bar.size(); ++m) {
      EXPECT_EQ(bar[m].title, expected[m].first);
      ASSERT_EQ(bar[m].items.size(), expected[m].second.size()) << bar[m].title;
      for (size_t i = 0; i < bar[m].items.size(); ++i) {
        const MenuItem& item = bar[m].items[i];
        EXPECT_EQ(item.id, expected[m].second[i]) << bar[m].title << " " << i;
        EXPECT_EQ((item.flags & MF_SEPARATOR) != 0, item.id == 0);
        if (item.id == 0) continue;
        // The same entry as the window menu's, in its words.
        const auto same =
            std::find_if(window.begin(), window.end(), [&](const MenuItem& w) { return w.id == item.id; });
        ASSERT_NE(same, window.end()) << item.text;
        EXPECT_EQ(same->text, item.text);
        EXPECT_EQ(same->flags, item.flags);
      }
    }
    EXPECT_EQ(bar[1].items[3].flags, MF_CHECKED) << "Türkçe, spoken now";
  });
  session.Run();
}

// The About box: the version --version prints, what the program is, its licence, and the SoundFont
// it plays with, by name and licence, in both languages.
TEST_F(WindowLanguage, TheAboutBoxSaysTheVersionAndTheSoundFontInEitherLanguage) {
  TempDir dir;
  const std::string unknownFont = dir.Write("own.sf2", "");
  const std::string timidity = dir.Write("TimGM6mb.sf2", "");
  const std::string link = dir.Path() + "/default-GM.sf2";
  ASSERT_EQ(symlink(timidity.c_str(), link.c_str()), 0);
  const std::string version = DottedVersion(ResourceVersionInfo().productVersion);
  const struct {
    Language language;
    std::string soundFont;
    const char* caption;
    std::string versionLine;
    const char* soundFontLine;
  } cases[] = {
      {Language::Turkish, link, "Nuv hakkında", "Nuv, sürüm " + version, "SoundFont: TimGM6mb, lisansı GPL-2"},
      {Language::English, link, "About Nuv", "Nuv, version " + version, "SoundFont: TimGM6mb, licence GPL-2"},
      {Language::Turkish, unknownFont, "Nuv hakkında", "Nuv, sürüm " + version,
       "SoundFont: bilinmiyor, lisansı bilinmiyor"},
      {Language::English, unknownFont, "About Nuv", "Nuv, version " + version, "SoundFont: unknown, licence unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soundFont + " " + std::string(LanguageCode(c.language)));
    ScopedEnv soundFont("NUV_SOUNDFONT", c.soundFont.c_str());
    SwitchLanguage(c.language);
    DialogSession session;
    session.user.Press(IDC_INFO);
    session.user.Do([&](HeadlessWindowSystem& user) {
      EXPECT_EQ(user.TopDialogId(), IDD_ABOUTBOX);
      EXPECT_EQ(user.TopTitle(), c.caption);
      EXPECT_EQ(Text(user, IDC_ABOUT_VERSION), c.versionLine);
      EXPECT_EQ(Text(user, IDC_ABOUT_WHAT), LanguageText(c.language, IDS_ABOUT_WHAT));
      EXPECT_EQ(Text(user, IDC_ABOUT_LICENCE), LanguageText(c.language, IDS_ABOUT_LICENCE));
      EXPECT_EQ(Text(user, IDC_ABOUT_SOUNDFONT), c.soundFontLine);
      EXPECT_EQ(Text(user, IDC_ABOUT_SOUNDFONT_FILE), c.soundFont);
    });
    session.user.Press(IDOK);
    session.Run();
    EXPECT_TRUE(session.user.ScriptErrors().empty());
  }
  EXPECT_EQ(version, "1.0.0.1");
}

// By the name alone where the file is not there (a link is followed in the About box's test).
TEST(KnownSoundFonts, ByTheFileName) {
  const struct {
    const char* path;
    const char* name;
    const char* licence;
  } cases[] = {
      {"/nowhere/TimGM6mb.sf2", "TimGM6mb", "GPL-2"},
      {"/nowhere/MuseScore_General.sf2", "MuseScore General", "MIT"},
      {"/nowhere/MuseScore_General.sf3", "MuseScore General", "MIT"},
      {"/nowhere/MuseScore_General_Lite.sf3", "MuseScore General Lite", "MIT"},
      {"/nowhere/FluidR3_GM.sf2", "Fluid R3 GM", "MIT"},
      {"/nowhere/TimGM6mb.sf2.bak", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const SoundFontFacts facts = KnownSoundFont(c.path);
    EXPECT_EQ(facts.name, c.name) << c.path;
    EXPECT_EQ(facts.licence, c.licence) << c.path;
  }
}

// The kind of score a file of this pattern is read as: a compressed MusicXML score is MusicXML.
ScoreFormat KindOf(const std::string& pattern) {
  const ScoreFormat format = FormatOfPath("piece" + pattern.substr(1));
  return format == ScoreFormat::Mxl ? ScoreFormat::MusicXml : format;
}

// "&Oku" offers every kind it reads under one filter first, then each kind under its own; each
// filter's patterns are files of the kind it names, in both languages.
TEST_F(WindowLanguage, TheReadCommandOffersAllSupportedScoresFirstThenEachKind) {
  for (const Language language : {Language::Turkish, Language::English}) {
    SCOPED_TRACE(LanguageCode(language).data());
    SwitchLanguage(language);
    DialogSession session;
    session.user.Press(IDC_READ);
    session.user.CancelFile();
    session.Run();
    ASSERT_EQ(session.user.FileDialogs().size(), 1u);
    std::vector<std::string> parts;
    const std::string& filter = session.user.FileDialogs()[0].filter;
    for (size_t at = 0, bar; (bar = filter.find('|', at)) != std::string::npos; at = bar + 1)
      parts.push_back(filter.substr(at, bar - at));
    ASSERT_GE(parts.size(), 2u);
    ASSERT_TRUE(filter.ends_with("||") && parts.back().empty()) << filter;
    parts.pop_back();
    ASSERT_EQ(parts.size() % 2, 0u) << filter;
    std::vector<std::string> descriptions;
    const auto patternsOf = [](const std::string& list) {
      std::vector<std::string> patterns;
      for (size_t at = 0, end; at <= list.size(); at = end + 1) {
        end = std::min(list.find(';', at), list.size());
        patterns.push_back(list.substr(at, end - at));
      }
      return patterns;
    };
    std::vector<std::string> each;
    for (size_t i = 0; i < parts.size(); i += 2) {
      descriptions.push_back(parts[i]);
      if (i == 0) continue;
      // A filter of one kind: each of its files is read as that kind.
      const std::vector<std::string> patterns = patternsOf(parts[i + 1]);
      for (const std::string& pattern : patterns) {
        EXPECT_EQ(KindOf(pattern), KindOf(patterns[0])) << pattern;
        each.push_back(pattern);
      }
    }
    EXPECT_EQ(patternsOf(parts[1]), each) << "the first filter is every kind's";
    const std::vector<std::string> expected =
        language == Language::Turkish
            ? std::vector<std::string>{"Desteklenen notalar (*.nta *.musicxml *.xml *.mxl *.txt)", "Nota (*.nta)",
                                       "MusicXML (*.musicxml *.xml *.mxl)", "SymbTr (*.txt)"}
            : std::vector<std::string>{"Supported scores (*.nta *.musicxml *.xml *.mxl *.txt)", "Score (*.nta)",
                                       "MusicXML (*.musicxml *.xml *.mxl)", "SymbTr (*.txt)"};
    EXPECT_EQ(descriptions, expected);
    // Every kind the importer knows is offered.
    for (const ScoreFormat format :
         {ScoreFormat::NoteFile, ScoreFormat::MusicXml, ScoreFormat::Mxl, ScoreFormat::SymbTr})
      EXPECT_TRUE(std::any_of(each.begin(), each.end(),
                              [&](const std::string& p) { return FormatOfPath("piece" + p.substr(1)) == format; }));
  }
}

}  // namespace
