// The user's settings that outlive a run: a few named texts. The program asks the store that is
// current; a window system with a place for them (platform/qt: Qt's settings, ~/.config/Nuv/)
// installs its own, and without one they are kept in memory for the run (nuv-cli, the tests).
#pragma once

#include <map>
#include <string>
#include <string_view>

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The setting's text, or "" when it has none.
  virtual std::string Value(std::string_view key) const = 0;
  // Sets it, or takes it away when `value` is ""; false when it could not be kept.
  virtual bool SetValue(std::string_view key, std::string_view value) = 0;
};

// Settings in memory, for the run only.
class MemorySettings : public SettingsStore {
 public:
  std::string Value(std::string_view key) const override;
  bool SetValue(std::string_view key, std::string_view value) override;

 private:
  std::map<std::string, std::string, std::less<>> m_values;
};

// The store the program uses now. Setting one returns the one it replaces; nullptr goes back to
// the settings in memory.
SettingsStore& CurrentSettings();
SettingsStore* SetSettings(SettingsStore* settings);
