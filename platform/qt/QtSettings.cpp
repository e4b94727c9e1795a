// The user's settings through QSettings, which writes its file whole and renames it into place.
#include "QtSettings.h"

namespace {
QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

QtSettings::QtSettings()
    : m_settings(QStringLiteral("Nuv"), QStringLiteral("Nuv")),
      m_previous(SetSettings(this)) {}

QtSettings::QtSettings(const QString& path) : m_settings(path, QSettings::IniFormat), m_previous(SetSettings(this)) {}

QtSettings::~QtSettings() { SetSettings(m_previous); }

std::string QtSettings::Value(std::string_view key) const {
  return m_settings.value(ToQt(key)).toString().toUtf8().toStdString();
}

bool QtSettings::SetValue(std::string_view key, std::string_view value) {
  if (value.empty())
    m_settings.remove(ToQt(key));
  else
    m_settings.setValue(ToQt(key), ToQt(value));
  // Written at once, so that a program that is killed keeps the choice, and a failure is known.
  m_settings.sync();
  return m_settings.status() == QSettings::NoError;
}
