// Note files are bytes in Windows code page 1254 (the Turkish letters at 0xD0, 0xDD, 0xDE, 0xF0,
// 0xFD, 0xFE); what the program shows is UTF-8. The letters of each, and the one into the other.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The letter of a code page byte; 0 where the code page has none.
char32_t LetterOfCp1254(unsigned char byte);
// The code page's byte for a letter; none where it has no such letter.
std::optional<unsigned char> Cp1254ByteOf(char32_t letter);
// Appends a letter of the Basic Multilingual Plane as UTF-8.
void AppendUtf8(std::string& out, char32_t letter);
// The letters of a UTF-8 text, its shortest forms only; nothing when it is none.
std::optional<std::vector<char32_t>> Utf8Letters(std::string_view text);
// Code page bytes as UTF-8, U+FFFD for a byte the code page leaves empty: for labels and titles.
std::string Utf8OfCp1254(std::string_view bytes);
