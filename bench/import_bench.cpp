// Opening a score of another format against what it costs at the least: "&Oku" with a MusicXML
// score (the file, pugixml's parse, the reader, the note-text builder, measures, usuls, the usul
// named selected) and "&Nuv", side by side with pugixml parsing the same file alone and "&Oku" and
// "&Nuv" on the note file the import gives. The score: $NUV_BENCH_SCORE, else a fixture of the tests.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <pugixml.hpp>

#include "BenchSupport.h"
#include "app/ImportText.h"
#include "app/Nuv.h"
#include "import/ScoreImport.h"
#include "platform/mci/Mci.h"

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
  SetSequencerCapture(out.c_str());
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
  SetSequencerCapture(nullptr);
  CheckPlayed(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(score));
}

void ImportAndRender(benchmark::State& state) { ReadAndPlay(state, true, false); }
void ParseAloneAndRenderNoteFile(benchmark::State& state) { ReadAndPlay(state, false, true); }

}  // namespace

int main(int argc, char** argv) {
  if (!InitializeBenchmarks(argc, argv)) return 1;
  CNuvApp app;  // the program's resources, for the dialogs it opens
  benchmark::RegisterBenchmark("ImportAndRender", ImportAndRender)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ParseAloneAndRenderNoteFile", ParseAloneAndRenderNoteFile)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
