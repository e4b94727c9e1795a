// The Play command's walk alone: the renderer's walk through the note text in playing order with
// every note, bar and kudüm cycle, and the closing rest, as "&Nuv" runs it up to the file writer,
// with the dialog answering what the walk asks of the window.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "app/Nuv.h"

namespace {

// Bytes per second are those of the events rendered: both melody buffers and both kudüm buffers.
void Walk(benchmark::State& state, const Piece& piece) {
  if (piece.path.empty()) {
    state.SkipWithError("the piece is not there (no examples/ yet?)");
    return;
  }
  BenchSession session;
  long writerCalls = 0;
  session.Run(piece.path, [&] {
    CNuvDlg& dlg = session.dlg;
    const PlayChoices choices = dlg.CurrentPlayChoices();
    for (auto _ : state) writerCalls += dlg.m_renderer.Play(dlg.m_score, choices, dlg) ? 1 : 0;
  });
  if (!session.Messages().empty()) state.SkipWithError(("the program said: " + session.Messages()).c_str());
  if (writerCalls != static_cast<long>(state.iterations())) state.SkipWithError("a walk stopped before the writer");
  const CNuvDlg& dlg = session.dlg;
  const long bytes =
      2L * dlg.m_renderer.tracks.melodyLen + dlg.m_renderer.tracks.kudumLen + dlg.m_renderer.tracks.kudumLen2;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["event_bytes"] = static_cast<double>(bytes);
  state.counters["text_chars"] = dlg.m_score.note.length;
}

}  // namespace

int main(int argc, char** argv) {
  if (!InitializeBenchmarks(argc, argv)) return 1;
  CNuvApp app;
  for (const Piece& piece : BenchPieces())
    benchmark::RegisterBenchmark(("Walk/" + piece.name).c_str(), Walk, piece)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
