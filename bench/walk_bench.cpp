// The Play command's walk alone. This program is built from the program's own sources with the
// file writer left out; its WriteMidiFile, below, only counts that the walk got there. So the time
// is that of "&Nuv" up to the writer: the dialog's values taken over, the walk through the note
// text in playing order with every note, bar and kudüm cycle, and the closing rest.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

namespace {
long s_writerCalls = 0;
}

void CNuvDlg::WriteMidiFile() { ++s_writerCalls; }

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
    const long before = s_writerCalls;
    for (auto _ : state) session.dlg.OnPlay();
    writerCalls = s_writerCalls - before;
  });
  if (!session.Messages().empty()) state.SkipWithError(("the program said: " + session.Messages()).c_str());
  if (writerCalls != static_cast<long>(state.iterations())) state.SkipWithError("a walk stopped before the writer");
  const CNuvDlg& dlg = session.dlg;
  const long bytes = 2L * dlg.m_renderer.tracks.melodyLen + dlg.m_renderer.tracks.kudumLen + dlg.m_renderer.tracks.kudumLen2;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["event_bytes"] = static_cast<double>(bytes);
  state.counters["text_chars"] = dlg.m_score.note.length;
}

}  // namespace

int main(int argc, char** argv) {
  if (!InitializeBenchmarks(argc, argv)) return 1;
  for (const Piece& piece : BenchPieces())
    benchmark::RegisterBenchmark(("Walk/" + piece.name).c_str(), Walk, piece)
        ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
