// The current settings store, and settings kept in memory.
#include "Settings.h"

namespace {
MemorySettings s_memory;
SettingsStore* s_current = &s_memory;
}  // namespace

std::string MemorySettings::Value(std::string_view key) const {
  const auto found = m_values.find(key);
  return found == m_values.end() ? std::string() : found->second;
}

bool MemorySettings::SetValue(std::string_view key, std::string_view value) {
  if (value.empty())
    m_values.erase(std::string(key));
  else
    m_values.insert_or_assign(std::string(key), std::string(value));
  return true;
}

SettingsStore& CurrentSettings() { return *s_current; }

SettingsStore* SetSettings(SettingsStore* settings) {
  SettingsStore* previous = s_current;
  s_current = settings ? settings : &s_memory;
  return previous;
}
