// Decimal numbers in score files ("0.25", "-1.5", "3e2"), read the same whatever the user's locale.
#pragma once

#include <string_view>

// True, with value set, when the whole text is one finite decimal number in range: an optional
// '-', digits with at most one '.', an optional exponent. value is left alone otherwise. Rounded
// as std::from_chars rounds, without the C++ library's floating-point parser, whose memory
// resources and their initialisers would come into every start of the program.
bool ParseDecimal(std::string_view text, double& value);
