// The language the program speaks: at the start, NUV_LANG first, then the one chosen in the window's
// menu (kept in the settings store), then the locale; in the run, whichever the menu chooses, at once.
#pragma once

#include <string_view>

#include "res/Language.h"

inline constexpr std::string_view kLanguageSetting = "language";  // "tr" or "en"

Language ProgramLanguage();
// Hands the resources of ProgramLanguage() to the platform; the language they are in.
Language UseProgramLanguage();
// The language the platform's resources are in now.
Language CurrentLanguage();
// The program's resources in `language` from now on: the dialogs opened after this have its words;
// an open one changes its own, and the window system's texts change with them (CNuvDlg::OnLanguage).
void SwitchLanguage(Language language);
// Keeps the menu's choice for the next start; false when the settings store could not.
bool RememberLanguage(Language language);
