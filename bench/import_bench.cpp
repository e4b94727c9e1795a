// Opening a score of another format against what it costs at the least: "&Oku" with a MusicXML
// score (the file, pugixml's parse, the reader, the note-text builder, measures, usuls, the usul
// named selected) and "&Nuv", side by side with pugixml parsing the same file alone and "&Oku" and
// "&Nuv" on the note file the import gives. The score: $NUV_BENCH_SCORE, else a fixture of the tests.
// With --hostile: each hostile score of the tests (tests/support/HostileScores.h) as large as a
// score may be, imported once in a process of its own, its time and peak memory printed.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>

#include "BenchSupport.h"
#include "app/ImportText.h"
#include "app/Nuv.h"
#include "import/ScoreImport.h"
#include "platform/mci/Mci.h"
#include "support/HostileScores.h"

namespace {

std::string ScorePath() {
  const char* path = std::getenv("NUV_BENCH_SCORE");
  return path && *path ? path : NUV_SOURCE_DIR "/tests/data/import/rhythm.musicxml";
}

// The note file the score becomes, in the benchmarks' folder; empty, and the benchmark skipped,
// when the score is not read or does not fit the note line.
std::string NoteFileOf(benchmark::State& state, const std::string& score) {
  const ImportResult result = ImportScoreFile(score, FormatOfPath(score));
  if (result.error) {
    state.SkipWithError(("the score is not read: " + ImportFaultText(result.error)).c_str());
    return {};
  }
  const std::string path = BenchFolder() + "/imported.nta";
  FILE* file = std::fopen(path.c_str(), "wb");
  const std::string bytes = NoteFileBytes(result.score.file);
  const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file) std::fclose(file);
  if (!written) state.SkipWithError("the note file cannot be written");
  return written ? path : std::string();
}

// Only the approximations may be told; anything else means the piece did not play.
void CheckPlayed(benchmark::State& state, const BenchSession& session) {
  for (const ShownMessage& message : session.user.Messages())
    if ((message.type & MB_ICONMASK) != MB_ICONINFORMATION) {
      state.SkipWithError(("the program said: " + message.text).c_str());
      return;
    }
}

// "&Oku" and "&Nuv" in each iteration, with the score or the note file it gives, after pugixml's
// parse of the score alone when parseFirst.
void ReadAndPlay(benchmark::State& state, bool readScore, bool parseFirst) {
  const std::string score = ScorePath();
  const std::string notePath = NoteFileOf(state, score);
  if (notePath.empty()) return;
  const std::string out = BenchFolder() + "/captured.mid";
  BenchSession session;
  session.dlg.m_playOutput = PlayOutput::File(out);
  session.Run(notePath, [&] {
    // The usuls the score names, chosen after each reading of the note file as well, so that both
    // sides render the same kudüm.
    session.user.AnswerFile(score);
    session.dlg.OnRead();
    const int usul1 = session.dlg.m_cmbUsul1.GetCurSel(), usul2 = session.dlg.m_cmbUsul2.GetCurSel();
    for (auto _ : state) {
      if (parseFirst) {
        const std::string bytes = FileBytes(score);
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size()));
      }
      session.user.AnswerFile(readScore ? score : notePath);
      session.dlg.OnRead();
      if (!readScore) {
        session.dlg.m_cmbUsul1.SetCurSel(usul1);
        session.dlg.m_cmbUsul2.SetCurSel(usul2);
      }
      session.dlg.OnPlay();
    }
  });
  CheckPlayed(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(score));
}

void ImportAndRender(benchmark::State& state) { ReadAndPlay(state, true, false); }
void ParseAloneAndRenderNoteFile(benchmark::State& state) { ReadAndPlay(state, false, true); }

// A line of /proc/self/status, in KiB.
long StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// Tags, as an XML score's reader counts them.
long Markup(const std::string& bytes) {
  long count = 0;
  for (const char c : bytes) count += c == '<' ? 1 : 0;
  return count;
}

// In a child: the score at its largest, or at the most markup read, the peak of resident memory
// reset, the import timed.
[[noreturn]] void ImportLargest(const HostileScore& hostile, bool mostMarkup, int out) {
  // The size n that comes nearest below the largest score, from a small one's bytes per n.
  const double perN = static_cast<double>(hostile.score(hostile.n).size()) / hostile.n;
  const long most = hostile.format == ScoreFormat::SymbTr ? kMaxSymbTrBytes : kMaxXmlBytes;
  int n = static_cast<int>(static_cast<double>(most) / perN);
  std::string bytes = hostile.score(n);
  while (bytes.size() > static_cast<size_t>(most) || (mostMarkup && Markup(bytes) > kMaxXmlMarkup))
    bytes = hostile.score(n = n * 15 / 16);
  const size_t size = bytes.size();
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKib("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const ImportResult result = ImportScoreBytes(std::move(bytes), hostile.format);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const std::string fault = result.error ? ImportFaultText(result.error) : std::string("read\n");
  char line[512];
  const std::string name = std::string(hostile.name) + (mostMarkup ? " (most tags)" : "");
  const int length = std::snprintf(line, sizeof line, "%-42s %8.1f %8.0f %8.1f %8.1f  %s", name.c_str(),
                                   static_cast<double>(size) / (1 << 20), ms, static_cast<double>(before) / 1024,
                                   static_cast<double>(StatusKib("VmHWM:")) / 1024, fault.c_str());
  const bool written = length > 0 && write(out, line, static_cast<size_t>(length)) == length;
  _exit(written ? 0 : 1);
}

int RunHostile() {
  std::printf("%-42s %8s %8s %8s %8s  %s\n", "score", "MiB", "ms", "RSS MiB", "peak MiB", "result");
  int status = 0;
  for (int run = 0; run < 2 * static_cast<int>(kHostileScores.size()); ++run) {
    const HostileScore& hostile = kHostileScores[static_cast<size_t>(run / 2)];
    const bool mostMarkup = run % 2 == 1;
    if (mostMarkup && hostile.format == ScoreFormat::SymbTr) continue;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      ImportLargest(hostile, mostMarkup, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    std::string line;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      line.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
    if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
      std::printf("%-42s failed\n", hostile.name);
      status = 1;
      continue;
    }
    std::fputs(line.c_str(), stdout);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--hostile") == 0) {
    CNuvApp app;  // the texts of the faults
    return RunHostile();
  }
  if (!InitializeBenchmarks(argc, argv)) return 1;
  CNuvApp app;  // the program's resources, for the dialogs it opens
  benchmark::RegisterBenchmark("ImportAndRender", ImportAndRender)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ParseAloneAndRenderNoteFile", ParseAloneAndRenderNoteFile)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
