// The note file's settings as the dialog uses them: the trailer's texts between the file's code page
// and the UTF-8 of the lists, and the ranges a setting must keep to be applied.
#pragma once

#include <string>
#include <string_view>

// A trailer's text as the lists spell it: UTF-8 as it stands when it is that (a note file saved as
// UTF-8), else read as code page 1254.
std::string TrailerTextShown(std::string_view bytes);
// A text of the dialog as the trailer keeps it, in code page 1254; a character the code page lacks
// becomes "?".
std::string TrailerTextOf(std::string_view text);
// A list entry by its Turkish name, whatever language the list shows: as a note file keeps it, and as
// a script written for the Turkish lists names it. Usul and aheng names are the same in both.
std::string TurkishEntryName(const std::string& shown);

// What the fields take from a trailer: the metronomes as the Play command accepts them, the
// volumes as their fields do.
constexpr int kLowestTempo = 4;
constexpr int kHighestTempo = 60000000;
constexpr int kHighestVolume = 100;
