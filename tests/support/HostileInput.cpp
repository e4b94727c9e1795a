#include "HostileInput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::string_literals;

constexpr size_t kNoteLine = 65531;  // the longest note line, its carriage return aside

// A note file of a plain header (no key signature, 4/4) around `line`.
std::string Piece(const std::string& line) { return "0\r\n0\r\n0\r\n4\r\n4\r\n" + line + "\r\n"; }

// `unit` repeated to `size` bytes, the last one cut where the size ends.
std::string Repeated(const std::string& unit, size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

// `size` bytes of `unit` repeated, for a note line at most as long as one may be.
std::string Line(const std::string& unit, size_t size) { return Repeated(unit, std::min(size, kNoteLine)); }

const std::vector<HostileInput> kInputs = {
    {"a key count line of digits past the header line's limit", HostileInput::Kind::File,
     [](size_t size) { return Repeated("7", size) + "\r\n0\r\n0\r\n4\r\n4\r\n4d4r4m4f|\r\n"; }, 5000, 16u << 20},
    {"a time signature line of no digits past the limit", HostileInput::Kind::File,
     [](size_t size) { return "0\r\n0\r\n0\r\n" + Repeated("x", size) + "\r\n4\r\n4d4r4m4f|\r\n"; }, 5000, 16u << 20},
    {"a note line of only bar lines", HostileInput::Kind::File, [](size_t size) { return Piece(Line("|", size)); },
     3000, kNoteLine},
    {"a note line of every bar symbol", HostileInput::Kind::File,
     [](size_t size) { return Piece(Line("/|{}!", size)); }, 3000, kNoteLine},
    {"a note line of grace marks", HostileInput::Kind::File, [](size_t size) { return Piece(Line("0", size)); }, 3000,
     kNoteLine},
    {"grace marks before every note", HostileInput::Kind::File,
     [](size_t size) { return Piece(Line("0d04d0r4r|", size)); }, 3000, kNoteLine},
    {"repeats nested deep", HostileInput::Kind::File,
     [](size_t size) {
       const size_t depth = (std::min(size, kNoteLine) - 9) / 2;
       return Piece(std::string(depth, '{') + "4d4r4m4f|" + std::string(depth, '}'));
     },
     600, kNoteLine},
    {"repeat ends without a start", HostileInput::Kind::File,
     [](size_t size) { return Piece(Line("4d4r4m4f|}", size)); }, 3000, kNoteLine},
    {"a segno at every bar", HostileInput::Kind::File,
     [](size_t size) {
       return Piece(
           Line("\xAB"
                "4d4r4m4f|",
                size));
     },
     3000, kNoteLine},
    {"segno and to-coda marks only", HostileInput::Kind::File,
     [](size_t size) { return Piece(Line("\xAB\xBB", size)); }, 3000, kNoteLine},
    {"voltas opened and never closed", HostileInput::Kind::File,
     [](size_t size) { return Piece(Line("{4d4r4m4f|[1.\"", size)); }, 3000, kNoteLine},
    {"the largest key count, with pairs to the end", HostileInput::Kind::File,
     [](size_t size) { return "2147483647\r\n" + Repeated("8\r\n6\r\n", size) + "4\r\n4\r\n4d4r4m4f|\r\n"; }, 3000,
     16u << 20},
    {"the lowest key count", HostileInput::Kind::File,
     [](size_t) { return std::string("-2147483648\r\n0\r\n0\r\n4\r\n4\r\n4d4r4m4f|\r\n"); }, 1, 1},
    {"a time signature of the largest numbers", HostileInput::Kind::File,
     [](size_t size) { return "0\r\n0\r\n0\r\n4294967295\r\n2147483648\r\n" + Line("4d4r4m4f|", size) + "\r\n"; }, 3000,
     kNoteLine},
    {"NUL bytes in the header and the note line", HostileInput::Kind::File,
     [](size_t size) {
       return "0\0\r\n0\r\n0\r\n4\0\r\n4\r\n"s +
              Line(
                  "4d\0"
                  "4r|"s,
                  size) +
              "\r\n";
     },
     3000, kNoteLine},
    {"a file of NUL bytes", HostileInput::Kind::File, [](size_t size) { return std::string(size, '\0'); }, 5000,
     16u << 20},
    {"bytes that are no UTF-8 and every code page 1254 letter", HostileInput::Kind::File,
     [](size_t size) {
       std::string high;
       for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
       return Piece(Line(high + "4d4r4m4f|", size));
     },
     3000, kNoteLine},
    {"carriage returns and no line feed", HostileInput::Kind::File, [](size_t size) { return Repeated("\r", size); },
     5000, 16u << 20},
    {"a note line one past its limit", HostileInput::Kind::File,
     [](size_t) { return Piece(Repeated("4d4r4m4f|", kNoteLine + 1)); }, 1, 1},
    {"a named pipe", HostileInput::Kind::Fifo, [](size_t size) { return Piece(Line("4d4r4m4f|", size)); }, 3000,
     kNoteLine},
    {"a folder", HostileInput::Kind::Folder, nullptr, 0, 0},
};

// Writes all of bytes to fd; false when it cannot.
bool WriteAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t written = write(fd, bytes.data() + at, bytes.size() - at);
    if (written <= 0) return false;
    at += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

const std::vector<HostileInput>& HostileInputs() { return kInputs; }

HostileFile::HostileFile(const HostileInput& input, size_t size, const std::string& folder) {
  m_path = folder + "/hostile.nta";
  switch (input.kind) {
    case HostileInput::Kind::Folder: m_made = mkdir(m_path.c_str(), 0755) == 0; return;
    case HostileInput::Kind::File: {
      const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      m_made = fd >= 0 && WriteAll(fd, input.bytes(size));
      if (fd >= 0) m_made = close(fd) == 0 && m_made;
      return;
    }
    case HostileInput::Kind::Fifo: {
      if (mkfifo(m_path.c_str(), 0644) != 0) return;
      const std::string bytes = input.bytes(size);
      m_writer = fork();
      if (m_writer == 0) {
        // Whoever opens the pipe to read it gets the bytes; one who reads less ends the writing.
        signal(SIGPIPE, SIG_DFL);
        const int fd = open(m_path.c_str(), O_WRONLY);
        _exit(fd >= 0 && WriteAll(fd, bytes) ? 0 : 1);
      }
      m_made = m_writer > 0;
      return;
    }
  }
}

HostileFile::~HostileFile() {
  if (m_writer > 0) {
    // Its reader is done: a writer still there (nobody opened the pipe, or read it whole) goes.
    kill(m_writer, SIGKILL);
    int status = 0;
    waitpid(m_writer, &status, 0);
  }
  if (m_made) (void)(rmdir(m_path.c_str()) == 0 || unlink(m_path.c_str()) == 0);
}
