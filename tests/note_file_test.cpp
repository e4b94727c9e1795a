// The note reader on its own: the note line cut at its limit, its "@" ends, LF and CR LF lines.
#include <string>

#include <gtest/gtest.h>

#include "support/NoteText.h"

namespace {

TEST(NoteLine, LongLineIsCutAt1020Characters) {
  std::string line;
  for (int i = 0; i < 1500; ++i) line += static_cast<char>('a' + i % 26);
  ReadFaults faults;
  const NoteFile note = ReadNote(NoteFileBytes({{0, 0}}, 4, 4, line), &faults);
  EXPECT_FALSE(faults.noteLineFailed);
  EXPECT_EQ(note.length, 1020);
  EXPECT_EQ(std::string(note.text, 1019), line.substr(0, 1019));
  EXPECT_EQ(note.text[1019], '@');
  EXPECT_EQ(note.text[1020], '@');
}

TEST(NoteLine, LineOfExactly1019CharactersFitsWithItsCarriageReturn) {
  const std::string line(1019, '4');
  ReadFaults faults;
  const NoteFile note = ReadNote(NoteFileBytes({{0, 0}}, 4, 4, line), &faults);
  EXPECT_FALSE(faults.noteLineFailed);
  EXPECT_EQ(note.length, 1020);
  EXPECT_EQ(std::string(note.text, 1019), line);
  EXPECT_EQ(std::string(note.text + 1019, 2), "@@");
}

TEST(NoteLine, LfOnlyAndCrLfVersionsOfOnePieceReadTheSame) {
  const std::string crlf = NoteFileBytes({{2, 3}, {7, 6}}, 9, 8, "8d8r8m8f8s8l8t8u8v|");
  std::string lf;
  for (char c : crlf)
    if (c != '\r') lf += c;
  const NoteFile a = ReadNote(crlf), b = ReadNote(lf);
  ASSERT_EQ(a.length, b.length);
  EXPECT_EQ(std::string(a.text, a.length + 1), std::string(b.text, b.length + 1));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.keySig[i], b.keySig[i]);
}

}  // namespace
