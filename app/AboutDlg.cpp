// The About box's lines, from the string table, the version information and the SoundFont in use.
#include "AboutDlg.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "ResourceText.h"
#include "platform/Format.h"
#include "platform/Template.h"
#include "platform/mci/Mci.h"
#include "res/Resource.h"

namespace {

struct KnownFile {
  std::string_view file;
  SoundFontFacts facts;
};

// The General MIDI SoundFonts Debian packs, by file name.
constexpr std::array<KnownFile, 5> kSoundFonts = {{
    {"TimGM6mb.sf2", {"TimGM6mb", "GPL-2"}},
    {"MuseScore_General.sf2", {"MuseScore General", "MIT"}},
    {"MuseScore_General.sf3", {"MuseScore General", "MIT"}},
    {"MuseScore_General_Lite.sf3", {"MuseScore General Lite", "MIT"}},
    {"FluidR3_GM.sf2", {"Fluid R3 GM", "MIT"}},
}};

void SetLine(CDialog& dialog, int id, const std::string& text) {
  CWnd line;
  if (line.SubclassDlgItem(id, &dialog)) line.SetWindowText(text.c_str());
}

}  // namespace

SoundFontFacts KnownSoundFont(const std::string& path) {
  // The file the path leads to (packages name it through links), by its name; realpath rather than
  // std::filesystem, which would bring the locales into nuv-cli's static front.
  std::string file = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    file = real;
    std::free(real);
  }
  const std::string_view name = std::string_view(file).substr(file.rfind('/') + 1);
  for (const KnownFile& known : kSoundFonts)
    if (name == known.file) return known.facts;
  return {};
}

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(ResourceText(IDS_ABOUT_CAPTION));
  char line[kWsprintfMax];
  wsprintf(line, ResourceText(IDS_ABOUT_VERSION), DottedVersion(ResourceVersionInfo().productVersion).c_str());
  SetLine(*this, IDC_ABOUT_VERSION, line);
  SetLine(*this, IDC_ABOUT_WHAT, ResourceText(IDS_ABOUT_WHAT));
  SetLine(*this, IDC_ABOUT_LICENCE, ResourceText(IDS_ABOUT_LICENCE));
  const std::string soundFont = SequencerSoundFont();
  const SoundFontFacts facts = KnownSoundFont(soundFont);
  const std::string unknown = ResourceText(IDS_ABOUT_UNKNOWN);
  const std::string name = facts.name.empty() ? unknown : std::string(facts.name);
  const std::string licence = facts.licence.empty() ? unknown : std::string(facts.licence);
  wsprintf(line, ResourceText(IDS_ABOUT_SOUNDFONT), name.c_str(), licence.c_str());
  SetLine(*this, IDC_ABOUT_SOUNDFONT, line);
  SetLine(*this, IDC_ABOUT_SOUNDFONT_FILE, soundFont);
  return TRUE;
}
