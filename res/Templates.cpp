// The dialog templates, in each language, and the version information of the program. A dialog's
// layout is written once; its words are a table per language.
#include <array>

#include "platform/Template.h"
#include "res/Instruments.h"
#include "res/Language.h"
#include "res/Resource.h"
#include "res/Resources.h"

namespace {

constexpr unsigned kButton = kTabStop;
constexpr unsigned kCombo = kDropDown | kVScroll | kTabStop;
constexpr unsigned kEditField = kBorder | kAutoHScroll | kTabStop;

// The names of score/Pitch.h's kAhengs, which holds their shifts (res/ includes nothing of the core).
// They are names, the same in every language.
constexpr std::array<std::string_view, 12> kAhengEntries = {
    "Davud",     "Dik Şah", "Şah mabeyn",     "Mansur",   "Mansur mabeyn",   "Kız", "Kız mabeyn (Yıldız)",
    "Müstahsen", "Sipürde", "Sipürde mabeyn", "Bolaheng", "Bolaheng mabeyn",
};

// The instrument selectors' entries, from the instrument table: its names in Turkish or in English.
template <size_t N>
constexpr std::array<std::string_view, N> NamesOf(const std::array<Instrument, N>& instruments, bool english) {
  std::array<std::string_view, N> names{};
  for (size_t i = 0; i < N; ++i) names[i] = english ? instruments[i].english : instruments[i].name;
  return names;
}
constexpr auto kInstrument1Turkish = NamesOf(kInstruments1, false);
constexpr auto kInstrument2Turkish = NamesOf(kInstruments2, false);
constexpr auto kInstrument1English = NamesOf(kInstruments1, true);
constexpr auto kInstrument2English = NamesOf(kInstruments2, true);

// The words of the dialogs in one language.
struct Words {
  std::string_view read, aheng, tempo1, instrument1, volume, instrument2, usul1, kudumVolume, usul2, tempo2, play, quit,
      info;
  std::span<const std::string_view> instruments1, instruments2;
  std::string_view ok, stopCaption, audioCaption, audioDriver, cancel, pause;
};

constexpr Words kTurkish = {
    "&Oku",
    "Aheng:",
    "Metronom: Dörtlük=",
    "1. Saz (telli ya da vurmalı):",
    "Gücü (%):",
    "2. Saz (yaylı ya da havalı):",
    "Kudüm için - usûl:",
    "Kudümün gücü (%):",
    "Varsa 2. usûl:",
    "Ve 2. metronom: Dörtlük=",
    "&Nuv",
    "&Son",
    "Bilgi",
    kInstrument1Turkish,
    kInstrument2Turkish,
    "&Tamam",
    "Bitince ya da önceden durdurmak için bas:",
    "Nuv: Ses çıkışı",
    "Ses çıkışı (FluidSynth sürücüsü):",
    "&Vazgeç",
    "&Duraklat",
};

constexpr Words kEnglish = {
    "&Read",
    "Aheng:",
    "Metronome: quarter=",
    "Instrument 1 (strings):",
    "Volume (%):",
    "Instrument 2 (bow, wind):",
    "Usul for the kudüm:",
    "Kudüm volume (%):",
    "2nd usul, if any:",
    "2nd metronome: quarter=",
    "&Play",
    "&Quit",
    "Info",
    kInstrument1English,
    kInstrument2English,
    "&OK",
    "Press when it ends, or to stop it sooner:",
    "Nuv: Sound output",
    "Sound output (FluidSynth driver):",
    "&Cancel",
    "&Pause",
};

constexpr std::array<ControlTemplate, 24> MainControls(const Words& w) {
  return {{
      {IDC_READ, ControlKind::PushButton, w.read, 210, 15, 50, 14, kButton},
      {IDC_STATIC, ControlKind::Label, w.aheng, 10, 15, 25, 8, 0},
      {IDC_AHENG, ControlKind::ComboBox, "", 10, 25, 102, 115, kCombo, kAhengEntries},
      {IDC_STATIC, ControlKind::Label, w.tempo1, 122, 15, 65, 8, 0},
      {IDC_TEMPO1, ControlKind::Edit, "", 122, 25, 73, 12, kEditField},
      {IDC_STATIC, ControlKind::Label, w.instrument1, 10, 45, 71, 10, 0},
      {IDC_INSTRUMENT1, ControlKind::ComboBox, "", 10, 55, 102, 117, kCombo, w.instruments1},
      {IDC_STATIC, ControlKind::Label, w.volume, 122, 45, 50, 8, 0},
      {IDC_VOLUME1, ControlKind::Edit, "", 122, 55, 73, 12, kEditField},
      {IDC_STATIC, ControlKind::Label, w.instrument2, 10, 75, 80, 10, 0},
      {IDC_INSTRUMENT2, ControlKind::ComboBox, "", 10, 85, 102, 146, kCombo, w.instruments2},
      {IDC_STATIC, ControlKind::Label, w.volume, 122, 75, 50, 8, 0},
      {IDC_VOLUME2, ControlKind::Edit, "", 122, 85, 73, 12, kEditField},
      {IDC_STATIC, ControlKind::Label, w.usul1, 10, 105, 81, 8, 0},
      {IDC_USUL1, ControlKind::ComboBox, "", 10, 115, 102, 141, kCombo},
      {IDC_STATIC, ControlKind::Label, w.kudumVolume, 122, 105, 70, 8, 0},
      {IDC_KUDUM_VOLUME, ControlKind::Edit, "", 122, 115, 73, 12, kEditField},
      {IDC_STATIC, ControlKind::Label, w.usul2, 10, 135, 65, 8, 0},
      {IDC_USUL2, ControlKind::ComboBox, "", 10, 145, 102, 153, kCombo},
      {IDC_STATIC, ControlKind::Label, w.tempo2, 122, 135, 85, 8, 0},
      {IDC_TEMPO2, ControlKind::Edit, "", 122, 145, 73, 12, kEditField},
      {IDC_PLAY, ControlKind::PushButton, w.play, 210, 30, 50, 14, kButton},
      {IDCANCEL, ControlKind::PushButton, w.quit, 210, 45, 50, 14, kButton},
      {IDC_INFO, ControlKind::PushButton, w.info, 210, 150, 50, 14, kButton},
  }};
}

// The About box: its lines come from the string table and the SoundFont in use (app/AboutDlg.cpp).
constexpr std::array<ControlTemplate, 7> AboutControls(const Words& w) {
  return {{
      {IDC_STATIC, ControlKind::Icon, "", 11, 12, 20, 20, 0, {}, IDR_MAINFRAME},
      {IDC_ABOUT_VERSION, ControlKind::Label, "", 40, 10, 210, 8, 0},
      {IDC_ABOUT_WHAT, ControlKind::Label, "", 40, 22, 210, 8, 0},
      {IDC_ABOUT_LICENCE, ControlKind::Label, "", 40, 34, 210, 8, 0},
      {IDC_ABOUT_SOUNDFONT, ControlKind::Label, "", 40, 50, 210, 8, 0},
      {IDC_ABOUT_SOUNDFONT_FILE, ControlKind::Label, "", 40, 60, 210, 8, 0},
      {IDOK, ControlKind::DefPushButton, w.ok, 200, 76, 50, 14, kButton},
  }};
}

// The words of the player window in one language: its practice rows.
struct PlayerWords {
  std::string_view start, mute, solo, part1, part2, kudum, goTo, loop, loopToggle, click, countIn;
};
constexpr PlayerWords kTurkishPlayer = {"Başa dön",    "Sustur:", "Solo:",   "1. saz", "2. saz",  "Kudüm",
                                        "Ölçüye git:", "Döngü:",  "Döngüle", "Tık",    "Ön sayım"};
constexpr PlayerWords kEnglishPlayer = {"To start",   "Mute:", "Solo:", "Instr. 1", "Instr. 2", "Kudüm",
                                        "Go to bar:", "Loop:", "Loop",  "Click",    "Count-in"};

constexpr unsigned kToggleButton = kTabStop | kToggle;
constexpr unsigned kNumberField = kBorder | kAutoHScroll | kTabStop;

// Under the transport, the player's view: the usul of the bar now playing and its cycle with the
// stroke now sounding, the bar, the time and how far the piece has got; under the view, what a
// musician practises with: the parts muted or heard alone, the speed, a bar to go to, the bars
// looped, the click on the beats and its volume, the count-in; and at the foot the SoundFont it sounds
// with. The dialog is wide enough for its whole caption, with the button in the middle at its top.
constexpr std::array<ControlTemplate, 35> OkControls(const Words& w, const PlayerWords& p) {
  return {{
      {IDCANCEL, ControlKind::PushButton, w.ok, 115, 7, 50, 14, kButton},
      {IDC_PLAY_USUL, ControlKind::Label, "", 10, 26, 260, 8, kCenter},
      {IDC_PLAY_CYCLE, ControlKind::MarkStrip, "", 10, 36, 260, 38, 0},
      {IDC_PLAY_BAR, ControlKind::Label, "", 10, 78, 260, 8, kCenter | kNotify},
      {IDC_PLAY_TIME, ControlKind::Label, "", 10, 88, 260, 8, kCenter},
      {IDC_PLAY_PROGRESS, ControlKind::ProgressBar, "", 10, 99, 260, 10, 0},
      // The transport, in the row of the button: the bar before, pause, the bar after, the start.
      {IDC_PLAY_PREVIOUS, ControlKind::PushButton, "<", 20, 7, 30, 14, kButton},
      {IDC_PLAY_PAUSE, ControlKind::PushButton, w.pause, 55, 7, 55, 14, kButton},
      {IDC_PLAY_NEXT, ControlKind::PushButton, ">", 170, 7, 30, 14, kButton},
      {IDC_PLAY_START, ControlKind::PushButton, p.start, 205, 7, 55, 14, kButton},
      // The parts, muted or heard alone; beside them the speed and the bar to go to.
      {IDC_STATIC, ControlKind::Label, p.mute, 10, 118, 30, 8, 0},
      {IDC_PLAY_MUTE1, ControlKind::PushButton, p.part1, 42, 115, 40, 14, kToggleButton},
      {IDC_PLAY_MUTE2, ControlKind::PushButton, p.part2, 84, 115, 40, 14, kToggleButton},
      {IDC_PLAY_MUTE_KUDUM, ControlKind::PushButton, p.kudum, 126, 115, 40, 14, kToggleButton},
      {IDC_PLAY_SLOWER, ControlKind::PushButton, "−", 180, 115, 16, 14, kButton},
      {IDC_PLAY_SPEED, ControlKind::Label, "", 198, 118, 54, 8, kCenter},
      {IDC_PLAY_FASTER, ControlKind::PushButton, "+", 254, 115, 16, 14, kButton},
      {IDC_STATIC, ControlKind::Label, p.solo, 10, 135, 30, 8, 0},
      {IDC_PLAY_SOLO1, ControlKind::PushButton, p.part1, 42, 132, 40, 14, kToggleButton},
      {IDC_PLAY_SOLO2, ControlKind::PushButton, p.part2, 84, 132, 40, 14, kToggleButton},
      {IDC_PLAY_SOLO_KUDUM, ControlKind::PushButton, p.kudum, 126, 132, 40, 14, kToggleButton},
      {IDC_STATIC, ControlKind::Label, p.goTo, 180, 135, 44, 8, 0},
      {IDC_PLAY_GO_TO, ControlKind::Edit, "", 226, 133, 44, 12, kNumberField},
      // The bars looped: typed, or the bar now playing looped by the toggle.
      {IDC_STATIC, ControlKind::Label, p.loop, 10, 152, 30, 8, 0},
      {IDC_PLAY_LOOP_FROM, ControlKind::Edit, "", 42, 150, 34, 12, kNumberField},
      {IDC_STATIC, ControlKind::Label, "–", 76, 152, 6, 8, kCenter},
      {IDC_PLAY_LOOP_TO, ControlKind::Edit, "", 82, 150, 34, 12, kNumberField},
      {IDC_PLAY_LOOP, ControlKind::PushButton, p.loopToggle, 126, 149, 40, 14, kToggleButton},
      {IDC_PLAY_LOOP_TEXT, ControlKind::Label, "", 180, 152, 90, 8, 0},
      // The click on the beats and the count-in, toggles; the click's volume beside them as the speed is.
      {IDC_PLAY_CLICK, ControlKind::PushButton, p.click, 42, 166, 40, 14, kToggleButton},
      {IDC_PLAY_COUNT_IN, ControlKind::PushButton, p.countIn, 84, 166, 40, 14, kToggleButton},
      {IDC_PLAY_CLICK_SOFTER, ControlKind::PushButton, "−", 180, 166, 16, 14, kButton},
      {IDC_PLAY_CLICK_VOLUME, ControlKind::Label, "", 198, 169, 54, 8, kCenter},
      {IDC_PLAY_CLICK_LOUDER, ControlKind::PushButton, "+", 254, 166, 16, 14, kButton},
      {IDC_PLAY_SOUNDFONT, ControlKind::Label, "", 10, 185, 260, 8, kCenter},
  }};
}

// The sound output: FluidSynth's drivers, its own choice first.
constexpr std::array<ControlTemplate, 5> AudioControls(const Words& w) {
  return {{
      {IDC_STATIC, ControlKind::Label, w.audioDriver, 10, 10, 150, 8, 0},
      {IDC_AUDIO_DRIVER, ControlKind::ComboBox, "", 10, 22, 150, 100, kVScroll | kTabStop},
      {IDC_AUDIO_NOTE, ControlKind::Label, "", 10, 40, 215, 8, 0},
      {IDOK, ControlKind::DefPushButton, w.ok, 120, 56, 50, 14, kButton},
      {IDCANCEL, ControlKind::PushButton, w.cancel, 175, 56, 50, 14, kButton},
  }};
}

// While LilyPond engraves a page to be saved: a line, which the dialog fills in its own language,
// and the button that stops it.
constexpr std::array<ControlTemplate, 2> SavingControls(const Words& w) {
  return {{
      {IDC_SAVING_LINE, ControlKind::Label, "", 10, 10, 160, 8, kCenter},
      {IDCANCEL, ControlKind::PushButton, w.cancel, 65, 24, 50, 14, kButton},
  }};
}

// The controls of one language, kept for the run: the templates point into them.
struct Controls {
  std::array<ControlTemplate, 24> main;
  std::array<ControlTemplate, 35> ok;
  std::array<ControlTemplate, 5> audio;
  std::array<ControlTemplate, 7> about;
  std::array<ControlTemplate, 2> saving;
};
constexpr Controls ControlsOf(const Words& w, const PlayerWords& p) {
  return {MainControls(w), OkControls(w, p), AudioControls(w), AboutControls(w), SavingControls(w)};
}
constexpr Controls kTurkishControls = ControlsOf(kTurkish, kTurkishPlayer);
constexpr Controls kEnglishControls = ControlsOf(kEnglish, kEnglishPlayer);

constexpr std::array<DialogTemplate, 5> DialogsOf(const Words& w, const Controls& c) {
  return {{
      {IDD_NUV_DIALOG, "Nuv", "MS Sans Serif", 8, 272, 180, true, c.main},
      {IDD_ABOUTBOX, "Nuv", "MS Sans Serif", 8, 260, 97, false, c.about},
      {IDD_OK_DIALOG, w.stopCaption, "MS Sans Serif", 8, 280, 197, false, c.ok},
      {IDD_AUDIO_DIALOG, w.audioCaption, "MS Sans Serif", 8, 235, 78, false, c.audio},
      {IDD_SCORE_SAVING_DIALOG, "Nuv", "MS Sans Serif", 8, 180, 45, false, c.saving},
  }};
}
constexpr std::array<DialogTemplate, 5> kTurkishDialogs = DialogsOf(kTurkish, kTurkishControls);
constexpr std::array<DialogTemplate, 5> kEnglishDialogs = DialogsOf(kEnglish, kEnglishControls);

constexpr VersionInfo kVersion = {"1, 0, 0, 1", "1, 0, 0, 1", "Nuv MFC Application",
                                  "Nuv",        "Nuv.EXE",    "Nuv Application"};

}  // namespace

std::span<const DialogTemplate> DialogTemplates(Language language) {
  return language == Language::Turkish ? kTurkishDialogs : kEnglishDialogs;
}

VersionInfo ProgramVersion() { return kVersion; }
