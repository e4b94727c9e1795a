// A score as reading and measuring leave it: the note file and its bar table.
#pragma once

#include "BarTable.h"
#include "NoteFile.h"

struct Score {
  NoteFile note;
  BarTable bars;
};
