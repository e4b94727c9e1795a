// The language the program speaks in a run: NUV_LANG first, then the one chosen in the window's
// menu (kept in the settings store), then the locale. The run keeps the language it starts with, so
// that no window mixes two; a choice in the menu holds from the next start.
#pragma once

#include <string_view>

#include "res/Language.h"

inline constexpr std::string_view kLanguageSetting = "language";  // "tr" or "en"

Language ProgramLanguage();
// Hands the resources of ProgramLanguage() to the platform; the language they are in.
Language UseProgramLanguage();
// Keeps the menu's choice for the next start; false when the settings store could not.
bool RememberLanguage(Language language);
