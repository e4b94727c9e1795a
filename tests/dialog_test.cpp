// The main dialog on the headless window system: start-up values and lists, data exchange and its
// validation, the window menu, the About box and the minimised icon.
#include "app/Nuv.h"
#include "score/Pitch.h"
#include "support/NuvTest.h"

namespace {

const char kPositiveInteger[] = "Please enter a positive integer.";
const char kRange[] = "Please enter an integer between 0 and 100.";

// The application makes its dialog a local object: the megabytes of the note text, the bar table and
// the track buffers are not inside it.
static_assert(sizeof(CNuvDlg) < 64 * 1024);

TEST(StartUp, FieldsAndListsShowTheInitialValues) {
  DialogSession session;
  session.user.Do([](HeadlessWindowSystem& user) {
    EXPECT_EQ(Text(user, IDC_TEMPO1), "90");
    EXPECT_EQ(Text(user, IDC_VOLUME1), "60");
    EXPECT_EQ(Text(user, IDC_VOLUME2), "60");
    EXPECT_EQ(Text(user, IDC_KUDUM_VOLUME), "60");
    EXPECT_EQ(Text(user, IDC_TEMPO2), "0");
    EXPECT_EQ(Text(user, IDC_AHENG), "Mansur");
    EXPECT_EQ(Text(user, IDC_INSTRUMENT1), "Elektrobas (pes)");
    EXPECT_EQ(Text(user, IDC_INSTRUMENT2), "Shakuhachi (Japon neyi)");
    EXPECT_EQ(user.Control(IDC_AHENG)->curSel, 3);
    EXPECT_EQ(user.Control(IDC_INSTRUMENT1)->curSel, 6);
    EXPECT_EQ(user.Control(IDC_INSTRUMENT2)->curSel, 2);
    EXPECT_TRUE(Entries(user, IDC_USUL1).empty());
    EXPECT_TRUE(Entries(user, IDC_USUL2).empty());
    EXPECT_EQ(user.TopWindow()->text, "Nuv");
    // The focus starts on the first control with a tab stop, "&Oku".
    ASSERT_NE(user.TopWindow()->focus, nullptr);
    EXPECT_EQ(user.TopWindow()->focus->id, IDC_READ);
  });
  session.Run();
  EXPECT_EQ(session.dlg.m_fileLoaded, false);
  EXPECT_TRUE(session.user.Messages().empty());
}

TEST(StartUp, ListsHoldTheirEntriesInOrder) {
  DialogSession session;
  session.user.Do([](HeadlessWindowSystem& user) {
    const std::vector<std::string> aheng = {
        "Davud",     "Dik Şah", "Şah mabeyn",     "Mansur",   "Mansur mabeyn",  "Kız", "Kız mabeyn (Yıldız)",
        "Müstahsen", "Sipürde", "Sipürde mabeyn", "Bolaheng", "Bolaheng mabeyn"};
    const std::vector<std::string> first = {
        "Piyano (pes)",     "Piyano (tiz)", "Klavikord (eski piyano)", "Silofon", "Klasik gitar", "Elektrogitar",
        "Elektrobas (pes)", "Harp",         "Sitar (Hint sazı)",       "Banco",   "1. Saz yok"};
    const std::vector<std::string> second = {"Keman",
                                             "Viyolonsel (pes)",
                                             "Shakuhachi (Japon neyi)",
                                             "Pan flütü",
                                             "Flüt",
                                             "Klarnet",
                                             "Tenör saksofon (pes)",
                                             "Trompet",
                                             "Akordeon",
                                             "Kilise orgu",
                                             "2. Saz yok",
                                             "",
                                             ""};
    EXPECT_EQ(Entries(user, IDC_AHENG), aheng);
    // The table of ahengs the Play command takes the shifts from names them in the selector's order.
    ASSERT_EQ(kAhengs.size(), aheng.size());
    for (size_t i = 0; i < kAhengs.size(); ++i) EXPECT_EQ(kAhengs[i].name, aheng[i]) << i;
    EXPECT_EQ(Entries(user, IDC_INSTRUMENT1), first);
    EXPECT_EQ(Entries(user, IDC_INSTRUMENT2), second);
  });
  session.Run();
}

TEST(StartUp, ConstructorLeavesTheNumbersAtZeroUntilTheDialogOpens) {
  HeadlessWindowSystem user;
  CNuvDlg dlg;
  EXPECT_EQ(dlg.m_volume1, 0u);
  EXPECT_EQ(dlg.m_volume2, 0u);
  EXPECT_EQ(dlg.m_tempo1, 0u);
  EXPECT_EQ(dlg.m_kudumVolume, 0u);
  EXPECT_EQ(dlg.m_tempo2, 0u);
  EXPECT_NE(dlg.m_hIcon, nullptr);
}

TEST(StartUp, ApplicationRunsTheDialogAndReturnsFalse) {
  HeadlessWindowSystem user;
  EXPECT_EQ(AfxGetApp()->InitInstance(), FALSE);
  EXPECT_EQ(user.DialogsShown(), std::vector<int>{IDD_NUV_DIALOG});
  EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
}

// What one exchange with validation leaves, from the values typed into the five fields.
struct ExchangeCase {
  const char* name;
  const char* volume2;
  const char* volume1;
  const char* tempo1;
  const char* kudumVolume;
  const char* tempo2;
  bool ok;
  const char* message;  // nullptr for none
  int focus;            // the field the focus goes to on failure
  UINT expected[5];     // m_volume2, m_volume1, m_tempo1, m_kudumVolume, m_tempo2 afterwards
};

const ExchangeCase kExchangeCases[] = {
    {"AllValid", "10", "20", "120", "30", "75", true, nullptr, 0, {10, 20, 120, 30, 75}},
    {"BlanksAroundNumbersAreAccepted", " 10", "20 ", " 120 ", "30", "0", true, nullptr, 0, {10, 20, 120, 30, 0}},
    {"ZeroMetronomePasses", "60", "60", "0", "60", "0", true, nullptr, 0, {60, 60, 0, 60, 0}},
    // 101 is stored, then refused; the fields after it are not read.
    {"VolumeAboveRange", "55", "101", "120", "30", "75", false, kRange, IDC_VOLUME1, {55, 101, 90, 60, 0}},
    {"KudumVolumeAboveRange", "55", "50", "120", "250", "75", false, kRange, IDC_KUDUM_VOLUME, {55, 50, 120, 250, 0}},
    {"LettersInMetronome", "55", "50", "abc", "30", "75", false, kPositiveInteger, IDC_TEMPO1, {55, 50, 90, 60, 0}},
    {"MinusInMetronome", "55", "50", "-5", "30", "75", false, kPositiveInteger, IDC_TEMPO1, {55, 50, 90, 60, 0}},
    {"EmptyMetronome", "55", "50", "", "30", "75", false, kPositiveInteger, IDC_TEMPO1, {55, 50, 90, 60, 0}},
    {"PlusSignIsNoNumber", "55", "50", "+5", "30", "75", false, kPositiveInteger, IDC_TEMPO1, {55, 50, 90, 60, 0}},
    {"DigitsWithABlankBetween",
     "55",
     "50",
     "1 2",
     "30",
     "75",
     false,
     kPositiveInteger,
     IDC_TEMPO1,
     {55, 50, 90, 60, 0}},
    {"BeyondThirtyTwoBits",
     "55",
     "50",
     "4294967296",
     "30",
     "75",
     false,
     kPositiveInteger,
     IDC_TEMPO1,
     {55, 50, 90, 60, 0}},
    {"LargestUnsignedPasses", "55", "50", "4294967295", "30", "75", true, nullptr, 0, {55, 50, 4294967295u, 30, 75}},
    {"SecondMetronomeLetters", "55", "50", "100", "30", "x", false, kPositiveInteger, IDC_TEMPO2, {55, 50, 100, 30, 0}},
};

void PrintTo(const ExchangeCase& c, std::ostream* out) { *out << c.name; }

class ExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeTest, SavesValidatesAndStopsAtTheFirstFault) {
  const ExchangeCase& c = GetParam();
  DialogSession session;
  HeadlessWindowSystem& user = session.user;
  user.Type(IDC_VOLUME2, c.volume2);
  user.Type(IDC_VOLUME1, c.volume1);
  user.Type(IDC_TEMPO1, c.tempo1);
  user.Type(IDC_KUDUM_VOLUME, c.kudumVolume);
  user.Type(IDC_TEMPO2, c.tempo2);
  CNuvDlg& dlg = session.dlg;
  user.Do([&](HeadlessWindowSystem& u) {
    EXPECT_EQ(dlg.UpdateData(TRUE), c.ok ? TRUE : FALSE);
    if (!c.ok) {
      HWND focus = u.TopWindow()->focus;
      ASSERT_NE(focus, nullptr);
      EXPECT_EQ(focus->id, c.focus);
      EXPECT_EQ(focus->selStart, 0);
      EXPECT_EQ(focus->selEnd, static_cast<int>(focus->text.size()));
    }
  });
  session.Run();
  const UINT actual[5] = {dlg.m_volume2, dlg.m_volume1, dlg.m_tempo1, dlg.m_kudumVolume, dlg.m_tempo2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(actual[i], c.expected[i]) << "field " << i;
  if (c.message) {
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, c.message);
    EXPECT_EQ(user.Messages()[0].caption, "Nuv");
    EXPECT_EQ(user.Messages()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
  } else {
    EXPECT_TRUE(user.Messages().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, ExchangeTest, testing::ValuesIn(kExchangeCases),
                         [](const testing::TestParamInfo<ExchangeCase>& info) { return info.param.name; });

TEST(Closing, EnterWithValidFieldsEndsTheDialog) {
  DialogSession session;
  session.user.Type(IDC_TEMPO1, "100");
  session.user.PressEnter();
  session.user.Do([](HeadlessWindowSystem&) { ADD_FAILURE() << "the dialog should have closed"; });
  EXPECT_EQ(session.Run(), IDOK);
  EXPECT_EQ(session.dlg.m_tempo1, 100u);
}

TEST(Closing, EnterWithAnInvalidFieldShowsTheMessageAndStays) {
  DialogSession session;
  bool stillOpen = false;
  session.user.Type(IDC_VOLUME2, "500");
  session.user.PressEnter();
  session.user.Do([&](HeadlessWindowSystem&) { stillOpen = true; });
  session.user.PressEscape();
  EXPECT_EQ(session.Run(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(session.MessageTexts(), std::vector<std::string>{kRange});
}

TEST(Closing, EnterOnAButtonPressesIt) {
  DialogSession session;
  session.user.Type(IDC_TEMPO1, "100");
  session.user.Do([](HeadlessWindowSystem& user) { user.TopWindow()->focus = user.Control(IDC_INFO); });
  session.user.PressEnter();  // "Bilgi": the About box opens and the queue is empty, so it closes
  session.Run();
  EXPECT_EQ(session.user.DialogsShown(), (std::vector<int>{IDD_NUV_DIALOG, IDD_ABOUTBOX}));
}

TEST(Closing, SonEscapeAndTheCloseBoxCancelWithoutExchange) {
  for (int way = 0; way < 3; ++way) {
    DialogSession session;
    session.user.Type(IDC_TEMPO1, "abc");
    if (way == 0) session.user.Press(IDCANCEL);
    if (way == 1) session.user.PressEscape();
    if (way == 2) session.user.CloseBox();
    session.user.Do([](HeadlessWindowSystem&) { ADD_FAILURE() << "the dialog should have closed"; });
    EXPECT_EQ(session.Run(), IDCANCEL) << way;
    EXPECT_TRUE(session.user.Messages().empty()) << way;
    EXPECT_EQ(session.dlg.m_tempo1, 90u) << way;
  }
}

TEST(WindowMenu, ASeparatorTheAboutEntryTheSoundsEntriesTheSettingsEntryAndTheLanguages) {
  DialogSession session;
  session.user.Do([](HeadlessWindowSystem& user) {
    const std::vector<MenuItem>& menu = user.TopWindow()->systemMenu;
    const struct {
      UINT flags;
      UINT id;
      const char* text;
    } entries[] = {{MF_SEPARATOR, 0, ""},
                   {MF_STRING, IDM_ABOUTBOX, "Nuv &hakkında..."},
                   {MF_STRING, IDM_AUDIO_OUTPUT, "Ses &çıkışı..."},
                   {MF_STRING, IDM_SOUNDFONT, "&SoundFont..."},
                   {MF_STRING, IDM_WRITE_SETTINGS, "Ayarları notaya yaz"},
                   {MF_STRING, IDM_SAVE_SCORE, "&Notayı kaydet…"},
                   {MF_STRING, IDM_SAVE_MUSICXML, "&MusicXML olarak kaydet…"},
                   {MF_STRING, IDM_SAVE_AUDIO, "Sesi kaydet…"},
                   {MF_SEPARATOR, 0, ""},
                   {MF_CHECKED, IDM_LANGUAGE_TURKISH, "Türkçe"},  // the language spoken
                   {MF_STRING, IDM_LANGUAGE_ENGLISH, "English"}};
    ASSERT_EQ(menu.size(), std::size(entries));
    for (size_t i = 0; i < std::size(entries); ++i) {
      EXPECT_EQ(menu[i].flags, entries[i].flags) << i;
      if (entries[i].flags == MF_SEPARATOR) continue;
      EXPECT_EQ(menu[i].id, entries[i].id) << i;
      EXPECT_EQ(menu[i].text, entries[i].text) << i;
    }
  });
  session.Run();
}

TEST(AboutBox, OpensFromTheWindowMenuAndFromBilgi) {
  DialogSession session;
  session.user.ChooseSystemMenu(IDM_ABOUTBOX);
  session.user.Do([](HeadlessWindowSystem& user) {
    EXPECT_EQ(user.TopWindow()->id, IDD_ABOUTBOX);
    EXPECT_EQ(user.TopWindow()->text, "Nuv hakkında");
    // The main dialog is disabled under it.
    EXPECT_FALSE(user.TopWindow()->owner->enabled);
  });
  session.user.Press(IDOK);
  session.user.Press(IDC_INFO);
  session.user.Press(IDOK);
  session.user.ChooseSystemMenu(IDM_ABOUTBOX | 0x3);  // the low four bits are the system's own
  session.user.PressEscape();
  session.user.Do([](HeadlessWindowSystem& user) { EXPECT_TRUE(user.TopWindow()->enabled); });
  session.Run();
  EXPECT_EQ(session.user.DialogsShown(), (std::vector<int>{IDD_NUV_DIALOG, IDD_ABOUTBOX, IDD_ABOUTBOX, IDD_ABOUTBOX}));
  EXPECT_TRUE(session.user.ScriptErrors().empty());
}

TEST(Icon, MinimisedWindowPaintsItsIconInTheMiddle) {
  DialogSession session;
  session.user.Minimize(false);  // painted normally: nothing of its own
  session.user.Minimize(true);
  CRect client;
  session.user.Do([&](HeadlessWindowSystem&) { session.dlg.GetClientRect(&client); });
  session.Run();
  ASSERT_EQ(session.user.DrawnIcons().size(), 1u);
  const DrawnIcon& drawn = session.user.DrawnIcons()[0];
  EXPECT_EQ(drawn.dialogId, IDD_NUV_DIALOG);
  EXPECT_EQ(drawn.x, (client.Width() - 32 + 1) / 2);
  EXPECT_EQ(drawn.y, (client.Height() - 32 + 1) / 2);
  EXPECT_EQ(drawn.icon, session.dlg.m_hIcon);
}

TEST(Icon, DraggingTheMinimisedWindowShowsTheIcon) {
  DialogSession session;
  LRESULT cursor = 0;
  session.user.Do([&](HeadlessWindowSystem&) { cursor = session.dlg.SendMessage(WM_QUERYDRAGICON); });
  session.Run();
  EXPECT_EQ(reinterpret_cast<HCURSOR>(cursor), session.dlg.m_hIcon);
}

}  // namespace
