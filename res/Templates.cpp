// The dialog templates and the version information of the program.
#include <array>

#include "platform/Template.h"
#include "res/Instruments.h"
#include "res/Resource.h"
#include "res/Resources.h"

namespace {

constexpr unsigned kButton = kTabStop;
constexpr unsigned kCombo = kDropDown | kVScroll | kTabStop;
constexpr unsigned kEditField = kBorder | kAutoHScroll | kTabStop;

// The names of score/Pitch.h's kAhengs, which holds their shifts (res/ includes nothing of the core).
constexpr std::array<std::string_view, 12> kAhengEntries = {
    "Davud",     "Dik Sah", "Sah mabeyn",     "Mansur",   "Mansur mabeyn",   "Kiz", "Kiz mabeyn (Yildiz)",
    "Müstahsen", "Sipürde", "Sipürde mabeyn", "Bolaheng", "Bolaheng mabeyn",
};

// The instrument selectors' entries, from the instrument table.
template <size_t N>
constexpr std::array<std::string_view, N> NamesOf(const std::array<Instrument, N>& instruments) {
  std::array<std::string_view, N> names{};
  for (size_t i = 0; i < N; ++i) names[i] = instruments[i].name;
  return names;
}
constexpr auto kInstrument1Entries = NamesOf(kInstruments1);
constexpr auto kInstrument2Entries = NamesOf(kInstruments2);

constexpr std::array<ControlTemplate, 24> kMainControls = {{
    {IDC_READ, ControlKind::PushButton, "&Oku", 210, 15, 50, 14, kButton},
    {IDC_STATIC, ControlKind::Label, "Aheng :", 10, 15, 25, 8, 0},
    {IDC_AHENG, ControlKind::ComboBox, "", 10, 25, 102, 115, kCombo, kAhengEntries},
    {IDC_STATIC, ControlKind::Label, "Metronom: Dörtlük=", 122, 15, 65, 8, 0},
    {IDC_TEMPO1, ControlKind::Edit, "", 122, 25, 73, 12, kEditField},
    {IDC_STATIC, ControlKind::Label, "1. Saz (Telli-vurmali) :", 10, 45, 71, 10, 0},
    {IDC_INSTRUMENT1, ControlKind::ComboBox, "", 10, 55, 102, 117, kCombo, kInstrument1Entries},
    {IDC_STATIC, ControlKind::Label, "Gücü (%) :", 122, 45, 50, 8, 0},
    {IDC_VOLUME1, ControlKind::Edit, "", 122, 55, 73, 12, kEditField},
    {IDC_STATIC, ControlKind::Label, "2. Saz (yayli ya da havali) :", 10, 75, 80, 10, 0},
    {IDC_INSTRUMENT2, ControlKind::ComboBox, "", 10, 85, 102, 146, kCombo, kInstrument2Entries},
    {IDC_STATIC, ControlKind::Label, "Gücü (%) :", 122, 75, 50, 8, 0},
    {IDC_VOLUME2, ControlKind::Edit, "", 122, 85, 73, 12, kEditField},
    {IDC_STATIC, ControlKind::Label, "Kudüm icin - usûl :", 10, 105, 81, 8, 0},
    {IDC_USUL1, ControlKind::ComboBox, "", 10, 115, 102, 141, kCombo},
    {IDC_STATIC, ControlKind::Label, "Kudümün gücü (%) :", 122, 105, 70, 8, 0},
    {IDC_KUDUM_VOLUME, ControlKind::Edit, "", 122, 115, 73, 12, kEditField},
    {IDC_STATIC, ControlKind::Label, "Varsa 2. usûl :", 10, 135, 65, 8, 0},
    {IDC_USUL2, ControlKind::ComboBox, "", 10, 145, 102, 153, kCombo},
    {IDC_STATIC, ControlKind::Label, "Ve 2. metronom: Dörtlük =", 122, 135, 85, 8, 0},
    {IDC_TEMPO2, ControlKind::Edit, "", 122, 145, 73, 12, kEditField},
    {IDC_PLAY, ControlKind::PushButton, "&Nuv", 210, 30, 50, 14, kButton},
    {IDCANCEL, ControlKind::PushButton, "&Son", 210, 45, 50, 14, kButton},
    {IDC_INFO, ControlKind::PushButton, "Bilgi", 210, 150, 50, 14, kButton},
}};

constexpr std::array<ControlTemplate, 3> kAboutControls = {{
    {IDC_STATIC, ControlKind::Icon, "", 11, 17, 20, 20, 0, {}, IDR_MAINFRAME},
    {IDC_STATIC, ControlKind::Label, "Nuv Version 1.0", 40, 10, 119, 8, 0},
    {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 50, 14, kButton},
}};

// Under the button, the player's view: the usul of the bar now playing and its cycle with the
// stroke now sounding, the bar, the time and how far the piece has got. The dialog is wide enough for
// its whole caption, with the button in the middle at its top.
constexpr std::array<ControlTemplate, 10> kOkControls = {{
    {IDCANCEL, ControlKind::PushButton, "&Tamam", 115, 7, 50, 14, kButton},
    {IDC_PLAY_USUL, ControlKind::Label, "", 10, 29, 260, 8, kCenter},
    {IDC_PLAY_CYCLE, ControlKind::MarkStrip, "", 10, 39, 260, 20, 0},
    {IDC_PLAY_BAR, ControlKind::Label, "", 10, 63, 260, 8, kCenter},
    {IDC_PLAY_TIME, ControlKind::Label, "", 10, 73, 260, 8, kCenter},
    {IDC_PLAY_PROGRESS, ControlKind::ProgressBar, "", 10, 85, 260, 10, 0},
    // The transport, in the row of the button: the bar before, pause, the bar after, the speed.
    {IDC_PLAY_PREVIOUS, ControlKind::PushButton, "<", 20, 7, 30, 14, kButton},
    {IDC_PLAY_PAUSE, ControlKind::PushButton, "&Duraklat", 55, 7, 55, 14, kButton},
    {IDC_PLAY_NEXT, ControlKind::PushButton, ">", 170, 7, 30, 14, kButton},
    {IDC_PLAY_SPEED, ControlKind::Label, "", 205, 10, 65, 8, 0},
}};

// The sound output: FluidSynth's drivers, its own choice first.
constexpr std::array<ControlTemplate, 5> kAudioControls = {{
    {IDC_STATIC, ControlKind::Label, "Ses cikisi (FluidSynth sürücüsü) :", 10, 10, 150, 8, 0},
    {IDC_AUDIO_DRIVER, ControlKind::ComboBox, "", 10, 22, 150, 100, kVScroll | kTabStop},
    {IDC_AUDIO_NOTE, ControlKind::Label, "", 10, 40, 215, 8, 0},
    {IDOK, ControlKind::DefPushButton, "&Tamam", 120, 56, 50, 14, kButton},
    {IDCANCEL, ControlKind::PushButton, "&Vazgec", 175, 56, 50, 14, kButton},
}};

constexpr std::array<DialogTemplate, 4> kDialogs = {{
    {IDD_NUV_DIALOG, "Nuv", "MS Sans Serif", 8, 272, 180, true, kMainControls},
    {IDD_ABOUTBOX, "About Nuv", "MS Sans Serif", 8, 235, 55, false, kAboutControls},
    {IDD_OK_DIALOG, "Bitince ya da önceden durdurmak icin bas:", "MS Sans Serif", 8, 280, 103, false, kOkControls},
    {IDD_AUDIO_DIALOG, "Nuv: Ses cikisi", "MS Sans Serif", 8, 235, 78, false, kAudioControls},
}};

constexpr VersionInfo kVersion = {"1, 0, 0, 1", "1, 0, 0, 1", "Nuv MFC Application",
                                  "Nuv",        "Nuv.EXE",    "Nuv Application"};

}  // namespace

std::span<const DialogTemplate> DialogTemplates() { return kDialogs; }

VersionInfo ProgramVersion() { return kVersion; }
