// The user's settings in Qt's settings file: ~/.config/Nuv/Nuv.conf on Linux.
#pragma once

#include <QSettings>

#include "platform/os/Settings.h"

class QtSettings : public SettingsStore {
 public:
  // The current store for as long as it lives. `path`: another file, for tests.
  QtSettings();
  explicit QtSettings(const QString& path);  // an INI file
  ~QtSettings() override;
  QtSettings(const QtSettings&) = delete;
  QtSettings& operator=(const QtSettings&) = delete;

  QString FileName() const { return m_settings.fileName(); }

  std::string Value(std::string_view key) const override;
  bool SetValue(std::string_view key, std::string_view value) override;

 private:
  QSettings m_settings;
  SettingsStore* m_previous;
};
