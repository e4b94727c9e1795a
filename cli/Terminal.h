// Text shown on a terminal that came from a file or a command line.
#pragma once

#include <string>
#include <string_view>

// Text from a file or a command line as a terminal may show it: control characters as \xNN (\t, \n
// and \r as themselves escaped), so that a name cannot move the cursor or change the terminal.
std::string TerminalText(std::string_view text);
