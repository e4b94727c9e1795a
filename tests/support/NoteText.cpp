#include "NoteText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

NoteFile ReadNote(std::string_view bytes, ReadFaults* faults, TrailerRead* trailer) {
  NoteFile note;
  std::string copy(bytes);
  // An empty buffer cannot be opened as a stream; an empty file reads as one.
  FILE* file = copy.empty() ? std::tmpfile() : fmemopen(copy.data(), copy.size(), "rb");
  EXPECT_NE(file, nullptr);
  if (!file) return note;
  const ReadFaults found = ReadNoteFile(file, note);
  if (trailer) *trailer = ReadNoteTrailer(file, note);
  std::fclose(file);
  if (faults) *faults = found;
  return note;
}

Score ScoreOf(std::string_view bytes) {
  Score score;
  score.note = ReadNote(bytes);
  ScanMeasures(score.note, score.bars);
  return score;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
