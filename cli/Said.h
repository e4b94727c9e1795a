// nuv-cli's own lines in the run's language: a text of the string table filled in as printf fills
// it (the system's reasons in the same language are SystemReason's, app/ResourceText.h).
#pragma once

#include <cstdio>
#include <string>

#include "app/ResourceText.h"
#include "res/Language.h"
#include "res/Resource.h"

// The text of `format` filled with the arguments, as vsnprintf fills it.
std::string FilledText(const char* format, ...);

// A std::string goes in as its characters; numbers and C strings as they are.
inline const char* SaidArgument(const std::string& text) { return text.c_str(); }
template <typename T>
const T& SaidArgument(const T& value) {
  return value;
}

// The string table's text `id` in the run's language, filled.
template <typename... Args>
std::string Said(UINT id, const Args&... args) {
  return FilledText(ResourceText(id), SaidArgument(args)...);
}
// The same in a language of its own: info --json keeps its English words in every run.
template <typename... Args>
std::string SaidIn(Language language, UINT id, const Args&... args) {
  return FilledText(std::string(LanguageText(language, id)).c_str(), SaidArgument(args)...);
}

// "nuv-cli: " and the text `id`, filled, as a line on stderr.
template <typename... Args>
void Complain(UINT id, const Args&... args) {
  std::fprintf(stderr, "nuv-cli: %s\n", Said(id, args...).c_str());
}
