// Text shown on a terminal that came from a file, a command line or the environment.
#pragma once

#include <string>
#include <string_view>

// Text from a file or a command line as a terminal may show it: control characters as \xNN (\t, \n
// and \r as themselves escaped), so that a name cannot move the cursor or change the terminal.
std::string TerminalText(std::string_view text);
// The same for a message of several lines: its line ends stay, every other control character is
// escaped (a carriage return too, which could write over what the line said).
std::string MessageText(std::string_view text);
