// JSON texts for nuv-cli's --json outputs.
#pragma once

#include <string>
#include <string_view>

// text as a JSON string, quotes included. UTF-8 passes as it is; a byte that is not part of a UTF-8
// sequence (a file name in another code page) is written as the Latin-1 character of that byte.
std::string JsonString(std::string_view text);
