// CAboutDlg: the About box: the program's icon, name and version (the one `--version` prints),
// what it does, its licence, and the SoundFont it plays with, by name and licence.
#pragma once

#include <string>
#include <string_view>

#include "platform/Dialog.h"

// What the About box says of a SoundFont: its name and its licence, or empty ones for a file it
// does not know.
struct SoundFontFacts {
  std::string_view name, licence;
};
// By the file's name, after its links: Debian's default-GM.sf2 is a link to the one installed.
SoundFontFacts KnownSoundFont(const std::string& path);

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  BOOL OnInitDialog() override;
};
