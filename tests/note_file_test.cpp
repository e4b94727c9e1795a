// The note reader on its own: how much of a line it takes, its "@" ends, LF and CR LF lines.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/NoteText.h"

namespace {

// The reader takes no more of a line than it needs to know the line is too big: a source that never
// ends is not read to its end.
TEST(NoteLine, ReaderStopsAtTheLimit) {
  struct Source {
    long delivered = 0;
  } source;
  cookie_io_functions_t endless = {};
  endless.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    if (s->delivered > 64L * kMaxNoteLen) return 0;  // the end, far past what the reader may take
    std::memset(buf, '4', size);
    s->delivered += static_cast<long>(size);
    return static_cast<ssize_t>(size);
  };
  FILE* file = fopencookie(&source, "r", endless);
  ASSERT_NE(file, nullptr);
  std::setvbuf(file, nullptr, _IONBF, 0);  // every character the reader takes is one asked of the source
  NoteFile note;
  EXPECT_EQ(ReadNoteLine(file, note), -1);
  std::fclose(file);
  EXPECT_EQ(source.delivered, kMaxNoteLen + 1);
}

// A source that fails part way through a line fails the line, whatever it gave before the fault.
TEST(NoteLine, ReadErrorFailsTheLine) {
  struct Source {
    int calls = 0;
  } source;
  cookie_io_functions_t failing = {};
  failing.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    if (s->calls++ > 0) return -1;
    const char part[] = "4D4R|4M";
    const size_t n = size < sizeof part - 1 ? size : sizeof part - 1;
    std::memcpy(buf, part, n);
    return static_cast<ssize_t>(n);
  };
  FILE* file = fopencookie(&source, "r", failing);
  ASSERT_NE(file, nullptr);
  NoteFile note;
  EXPECT_EQ(ReadNoteLine(file, note), -1);
  EXPECT_TRUE(std::ferror(file));
  std::fclose(file);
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
