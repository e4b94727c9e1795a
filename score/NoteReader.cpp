// The note reader: a note file's key signature, time signature and note line into a NoteFile, and
// the lines of its trailer.
#include "NoteFile.h"

#include <string>

namespace {
// The stream locked once for a whole line, so that each character is taken from its buffer without
// a lock of its own (getc locks and unlocks at every call, the most of a line's cost).
class StreamLock {
 public:
  explicit StreamLock(FILE* file) : m_file(file) { flockfile(file); }
  ~StreamLock() { funlockfile(m_file); }
  StreamLock(const StreamLock&) = delete;
  StreamLock& operator=(const StreamLock&) = delete;

 private:
  FILE* m_file;
};
}  // namespace

ReadFaults ReadNoteFile(FILE* file, NoteFile& note) {
  ReadFaults faults;
  for (int& alteration : note.keySig) alteration = 0;
  note.keyCount = note.meterNum = note.meterDen = 0;
  note.trailer = {};
  // A header line too long to be one fails the file as a note line that cannot be read does (the
  // rest of it would be taken for the next lines, and the piece misread); its value is not taken.
  bool tooLong = false;
  const auto read = [&](int& value) {
    const int got = ReadIntLine(file, tooLong);
    if (!tooLong) value = got;
    return !tooLong;
  };
  const auto failed = [&] {
    note.text[0] = '\0';
    note.length = -1;
    faults.noteLineFailed = true;
    return faults;
  };
  if (!read(note.keyCount)) return failed();
  faults.tooManyKeys = note.keyCount > 7;
  // Count + 1 pairs; a file that ends early ends the key signature with it.
  for (long long i = 0; i <= note.keyCount && !std::feof(file); ++i) {
    int code = 0, step = 0;
    if (!read(code)) return failed();
    if (std::feof(file)) break;
    if (!read(step)) return failed();
    note.keySig[(step % 7 + 7) % 7] = code;
  }
  if (!read(note.meterNum) || !read(note.meterDen)) return failed();
  note.length = ReadNoteLine(file, note);
  faults.noteLineFailed = note.length < 0;
  return faults;
}

int ReadIntLine(FILE* file, bool& tooLong) {
  unsigned value = 0;
  bool negative = false;
  tooLong = false;
  const StreamLock lock(file);
  for (int read = 0;; ++read) {
    const int c = getc_unlocked(file);
    if (c == '\n' || c == EOF) break;
    if (read == kMaxHeaderLine) {
      tooLong = true;
      break;
    }
    if (c == '-')
      negative = true;
    else if (c >= '0' && c <= '9')
      value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return static_cast<int>(negative ? 0u - value : value);
}

int ReadNoteLine(FILE* file, NoteFile& note) {
  char* const text = note.text;
  int length = 0;
  bool tooBig = false;
  const StreamLock lock(file);
  for (;;) {
    const int c = getc_unlocked(file);
    if (c == '\n' || c == EOF) break;
    if (length == kMaxNoteLen) {
      tooBig = true;
      break;
    }
    text[length++] = static_cast<char>(c);
  }
  text[length] = '\0';
  if (std::ferror(file) || length == 0 || tooBig) return -1;
  if (text[length - 1] == '\r') {
    text[length - 1] = '@';
    text[length] = '@';
    return length;
  }
  text[length] = '@';
  text[length + 1] = '@';
  return length + 1;
}

namespace {

// One trailer line into `line`, without its end. False at the end of the file with nothing read,
// and past kMaxHeaderLine characters (`tooLong`), where reading stops.
bool ReadTrailerLine(FILE* file, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  for (;;) {
    const int c = getc_unlocked(file);
    if (c == EOF) return !line.empty();
    if (c == '\n') return true;
    if (c == '\r') {
      const int next = getc_unlocked(file);
      if (next != '\n' && next != EOF) ungetc(next, file);
      return true;
    }
    if (line.size() == static_cast<size_t>(kMaxHeaderLine)) {
      tooLong = true;
      return true;
    }
    line += static_cast<char>(c);
  }
}

}  // namespace

TrailerRead ReadNoteTrailer(FILE* file, NoteFile& note) {
  note.trailer = {};
  TrailerRead read;
  if (note.length < 0) return read;
  const auto tell = [&](TrailerFault fault, int line) {
    if (read.fault == TrailerFault::None) read = {fault, line};
  };
  const StreamLock lock(file);
  std::string line;
  bool tooLong = false;
  int number = 1;
  for (; ReadTrailerLine(file, line, tooLong); ++number) {
    if (std::ferror(file)) {
      tell(TrailerFault::ReadError, number);  // the part of the line before the fault is no setting
      break;
    }
    if (tooLong) {
      tell(TrailerFault::LineTooLong, number);
      break;
    }
    if (number > kMaxTrailerLines) {
      tell(TrailerFault::TooManyLines, number);
      break;
    }
    const TrailerFault fault = SetTrailerLine(note.trailer, line);
    if (fault != TrailerFault::None) tell(fault, number);
  }
  if (std::ferror(file)) tell(TrailerFault::ReadError, number);
  return read;
}
