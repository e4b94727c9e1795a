// The readers' steps over a score, counted: each element, row and note they look at, and each note
// they look back at. Nothing in the program acts on the count; the budget tests compare it for
// one hostile score at two sizes, so that a reader whose work grows faster than its input shows.
#pragma once

#include <cstdint>

inline thread_local std::uint64_t t_readSteps = 0;

inline void CountStep() { ++t_readSteps; }
