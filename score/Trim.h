// Blanks cut from both ends of a text: the fields of the score formats and the names users type.
#pragma once

#include <string_view>

// The text without the leading and trailing characters of `blanks`.
constexpr std::string_view Trimmed(std::string_view s, std::string_view blanks = " \t\r\n") {
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}
