// The run's language, from the environment and the settings store.
#include "ProgramLanguage.h"

#include "platform/os/Settings.h"

Language ProgramLanguage() { return EnvironmentLanguage(CurrentSettings().Value(kLanguageSetting)); }

Language UseProgramLanguage() {
  const Language language = ProgramLanguage();
  UseResources(&ProgramResources(language));
  return language;
}

bool RememberLanguage(Language language) {
  return CurrentSettings().SetValue(kLanguageSetting, LanguageCode(language));
}
