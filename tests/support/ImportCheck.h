// The check that the score importers' fuzz targets and their replays share: any bytes read as a
// score give either a message or a note text of the notation's own symbols, with its groups closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "import/ScoreImport.h"

// "" when all is well, else what is wrong.
std::string CheckImport(const uint8_t* data, size_t size, ScoreFormat format);
