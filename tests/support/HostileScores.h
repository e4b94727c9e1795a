// Hostile scores, written on the fly at any size: each attacks one step of a reader or of the
// note-text builder (a row that copies the measure before it, chords behind many grace notes, many
// voices, parts and measures, deep nesting, a long key, long rows, numbers out of every range, values
// that become many symbols). The budget test imports each at two small sizes, the import bench at the
// largest a score may be, and the fuzz targets start from small ones (fuzz/seeds/).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "import/ImportFault.h"

struct HostileScore {
  const char* name;
  ScoreFormat format;
  std::function<std::string(int)> score;  // the score whose hostile part is n long
  int n;                                  // a size the tests take
};
void PrintTo(const HostileScore& g, std::ostream* out);

extern const std::vector<HostileScore> kHostileScores;
