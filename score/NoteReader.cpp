// The note reader: a note file's key signature, time signature and note line into a NoteFile.
#include "NoteFile.h"

namespace {
// Far more than any header line holds; an endless line (a device, a broken file) stops here.
constexpr int kMaxHeaderLine = 4096;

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
  note.keyCount = ReadIntLine(file);
  faults.tooManyKeys = note.keyCount > 7;
  // Count + 1 pairs; a file that ends early ends the key signature with it.
  for (long long i = 0; i <= note.keyCount && !std::feof(file); ++i) {
    const int code = ReadIntLine(file);
    if (std::feof(file)) break;
    const int step = ReadIntLine(file);
    note.keySig[(step % 7 + 7) % 7] = code;
  }
  note.meterNum = ReadIntLine(file);
  note.meterDen = ReadIntLine(file);
  note.length = ReadNoteLine(file, note);
  faults.noteLineFailed = note.length < 0;
  return faults;
}

int ReadIntLine(FILE* file) {
  unsigned value = 0;
  bool negative = false;
  const StreamLock lock(file);
  for (int read = 0; read < kMaxHeaderLine; ++read) {
    const int c = getc_unlocked(file);
    if (c == '\n' || c == EOF) break;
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
