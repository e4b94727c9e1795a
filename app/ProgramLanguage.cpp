// The run's language, from the environment and the settings store, and changed in the run.
#include "ProgramLanguage.h"

#include "platform/os/Settings.h"

Language ProgramLanguage() { return EnvironmentLanguage(CurrentSettings().Value(kLanguageSetting)); }

Language UseProgramLanguage() {
  const Language language = ProgramLanguage();
  UseResources(&ProgramResources(language));
  return language;
}

Language CurrentLanguage() {
  return ResourcesInUse() == &ProgramResources(Language::English) ? Language::English : Language::Turkish;
}

void SwitchLanguage(Language language) { UseResources(&ProgramResources(language)); }

bool RememberLanguage(Language language) {
  return CurrentSettings().SetValue(kLanguageSetting, LanguageCode(language));
}
