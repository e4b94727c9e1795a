// The languages the program speaks, and how a run picks one: NUV_LANG=tr|en first, then the
// language chosen in the window's menu, then the locale (LC_ALL, LC_MESSAGES, LANG: the first one
// set), which is Turkish when it starts with "tr" and English otherwise.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/Template.h"

enum class Language { Turkish, English };

// "tr" or "en", as NUV_LANG and the settings store write it.
std::string_view LanguageCode(Language language);
// The language of a code ("tr", "en", in any case); none for any other text.
std::optional<Language> LanguageNamed(std::string_view code);

// The pick, from the values the environment gives (nullptr for a variable not set) and the
// language chosen in the window's menu ("" when none was).
struct LanguageSources {
  const char* nuvLang = nullptr;
  std::string_view chosen;
  const char* lcAll = nullptr;
  const char* lcMessages = nullptr;
  const char* lang = nullptr;
};
Language PickLanguage(const LanguageSources& sources);
// The same with this process's environment.
Language EnvironmentLanguage(std::string_view chosen = {});

// The program's resources in one language: its string table, its dialog templates, and both with the
// icon and the version as the one table the platform answers from (UseResources).
std::span<const StringResource> StringTable(Language language);
std::span<const DialogTemplate> DialogTemplates(Language language);
const ResourceTable& ProgramResources(Language language);

// A text of one language's string table, whichever the platform answers from; "" when it has none.
std::string_view LanguageText(Language language, UINT id);
