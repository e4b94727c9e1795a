// nuv-cli import: reads a MusicXML or SymbTr score as "&Oku" does and writes the note file it
// becomes (code page 1254, CR LF), which reads back to the same note text. What was approximated
// is told on stderr; the piece was read all the same.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Commands.h"
#include "app/ScoreRead.h"
#include "import/ScoreImport.h"

namespace {

constexpr std::string_view kUsage = "nuv-cli import [--part N] SCORE -o OUT.nta";

// The bytes into a fresh file beside path, then renamed over it: a failure leaves any file that
// was there as it was.
bool WriteReplacing(const std::string& path, const std::string& bytes) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string temp = folder + (slash == std::string::npos ? "/" : "") + ".nuv-import-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  ok = fchmod(fd, 0644) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

int RunImport(int argc, char** argv) {
  const char* in = nullptr;
  const char* out = nullptr;
  int part = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (argument == "--part" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value < 1 || value > 1000) return UsageError(kUsage);
      part = static_cast<int>(value);
    } else if (argument.size() > 1 && argument[0] == '-') {
      return UsageError(kUsage);
    } else if (in) {
      return UsageError(kUsage);
    } else {
      in = argv[i];
    }
  }
  if (!in || !out) return UsageError(kUsage);

  const ScoreFormat format = FormatOfPath(in);
  if (format == ScoreFormat::NoteFile) {
    std::fprintf(stderr, "Nuv: Nota oku: %s", "Nota dosyasi bir MusicXML ya da SymbTr notasi degil.\n");
    return kExitMessage;
  }
  const ImportResult result = ImportScoreFile(in, format, part);
  if (!result.error.empty()) {
    std::fprintf(stderr, "Nuv: Nota oku: %s", result.error.c_str());
    return kExitMessage;
  }
  const std::string tooLong = NoteTextTooLong(result.score.file.text);
  if (!tooLong.empty()) {
    std::fprintf(stderr, "Nuv: Nota oku: %s", tooLong.c_str());
    return kExitMessage;
  }
  if (!WriteReplacing(out, NoteFileBytes(result.score.file))) {
    std::fprintf(stderr, "Nuv: Nota oku: Nota dosyasi yazilamadi: %s\n", out);
    return kExitMessage;
  }
  const std::string approximated = ApproximationMessage(result.score.approximations);
  if (!approximated.empty()) std::fprintf(stderr, "Nuv: Nota oku: %s", approximated.c_str());
  return kExitDone;
}

}  // namespace

const CliCommand kImportCommand = {"import", kUsage, RunImport};
