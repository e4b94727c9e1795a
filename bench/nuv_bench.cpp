// The program's own steps, timed in the process: reading a note file, measuring and identifying it,
// the Play command with the sequencer capturing the file, the file writer, and time to sound: from
// pressing "&Nuv" to the first sample above -60 dBFS a listener hears, less the lead-in the file
// itself holds.
//
// Time to sound is heard from outside the program (SoundWatch.h): on the WAV file FluidSynth's
// "file" driver writes as it plays, and on the monitor of a null sink of a PulseAudio server the
// benchmark starts. Nothing in the program knows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "BenchSupport.h"
#include "SoundWatch.h"
#include "app/Nuv.h"
#include "app/PlayerDlg.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "platform/mci/Mci.h"
#include "support/PulseServer.h"

namespace {

// A benchmark that finds its piece wanting says so instead of timing anything.
bool Usable(benchmark::State& state, const Piece& piece) {
  if (piece.path.empty() || FileSize(piece.path) < 0) {
    state.SkipWithError("the piece is not there (no examples/ yet?)");
    return false;
  }
  return true;
}

void CheckQuiet(benchmark::State& state, const BenchSession& session) {
  const std::string messages = session.Messages();
  if (!messages.empty()) state.SkipWithError(("the program said: " + messages).c_str());
}

// nuv-cli's dialog on the headless window system, opened and closed with nothing done: the
// controls from the template, the lists, the start-up values.
void OpenDialog(benchmark::State& state) {
  for (auto _ : state) {
    CliSession session;
    session.Run();
  }
}

// "&Oku" with the file chosen: opening, the header, the note line, then measures and usuls.
void ReadNoteFile(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  BenchSession session;
  session.Run(piece.path, [&] {
    for (auto _ : state) {
      session.user.AnswerFile(piece.path);
      session.dlg.OnRead();
    }
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(piece.path));
}

// The note line alone, as ReadNoteLine takes it character by character from a stream in memory.
void ReadNoteLine(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  BenchSession session;
  session.Run(piece.path, [&] {
    std::string line(session.dlg.m_score.note.text, static_cast<size_t>(session.dlg.m_score.note.length - 1));
    line += "\r\n";
    FILE* memory = fmemopen(line.data(), line.size(), "rb");
    NoteFile note;
    for (auto _ : state) {
      std::rewind(memory);
      benchmark::DoNotOptimize(ReadNoteLine(memory, note));
    }
    std::fclose(memory);
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * session.dlg.m_score.note.length);
}

void ScanMeasures(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  BenchSession session;
  session.Run(piece.path, [&] {
    Score& score = session.dlg.m_score;
    for (auto _ : state) ::ScanMeasures(score.note, score.bars);
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * session.dlg.m_score.note.length);
}

// The identification of the scanner's measure values, with the selectors filled from it.
void IdentifyUsuls(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  BenchSession session;
  session.Run(piece.path, [&] {
    Score& score = session.dlg.m_score;
    ::ScanMeasures(score.note, score.bars);
    for (auto _ : state) session.dlg.IdentifyUsuls();
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * session.dlg.m_score.note.length);
}

// "&Nuv" with a file output in place of the sequencer: the walk, the file writer, the file copied
// to OUT instead of played, the stop dialog closed at once, the temporary file removed.
void PlayCommand(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  const std::string out = BenchFolder() + "/captured.mid";
  BenchSession session;
  session.dlg.m_playOutput = PlayOutput::File(out);
  session.Run(piece.path, [&] {
    for (auto _ : state) session.dlg.OnPlay();
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(out));
}

// The file writer on the buffers of one rendering: a fresh temporary file, the header and the five
// tracks, and then, as always, the file handed to its output (a file here) and the stop dialog.
// CaptureAndStopDialog below times that last part on its own.
void WriteMidiFile(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  const std::string out = BenchFolder() + "/captured.mid";
  BenchSession session;
  session.dlg.m_playOutput = PlayOutput::File(out);
  session.Run(piece.path, [&] {
    session.dlg.OnPlay();
    for (auto _ : state) session.dlg.WriteMidiFile();
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(out));
}

// What PlayMidiFile does with a written file for a file output, but on a copy of a file that stays:
// the file copied to OUT, the stop dialog, the copy removed.
void CaptureAndStopDialog(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  const std::string kept = BenchFolder() + "/kept.mid";
  const std::string copy = BenchFolder() + "/copy.mid";
  const std::string out = BenchFolder() + "/captured.mid";
  BenchSession session;
  session.Run(piece.path, [&] {
    session.dlg.m_playOutput = PlayOutput::File(kept);
    session.dlg.OnPlay();
    session.dlg.m_playOutput = PlayOutput::File(out);
    const std::string bytes = FileBytes(kept);
    for (auto _ : state) {
      state.PauseTiming();
      if (FILE* file = std::fopen(copy.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
      }
      state.ResumeTiming();
      session.dlg.PlayMidiFile(copy.c_str());
    }
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(out));
}

// All of "nuv-cli render FILE -o OUT" but the process: the options, the dialog and its controls,
// the read, the controls set, the Play command with the sequencer capturing, the files.
void RenderCommand(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  const std::string out = BenchFolder() + "/rendered.mid";
  std::string arguments[] = {"render", piece.path, "-o", out, "--usul1", "0"};
  char* argv[std::size(arguments) + 1] = {};
  for (size_t i = 0; i < std::size(arguments); ++i) argv[i] = arguments[i].data();
  // nuv-cli prints the message boxes on stderr; there are none to print.
  for (auto _ : state) {
    if (kRenderCommand.run(static_cast<int>(std::size(arguments)), argv) != kExitDone) {
      state.SkipWithError("nuv-cli render failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * FileSize(out));
}

// The opening of the 9/8 tune, its first two bars: what is heard first is the tune's, and its
// lead-in is worked out in a moment instead of rendering the whole tune.
Piece OpeningPiece() {
  const std::string path = BenchFolder() + "/opening.nta";
  FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file && std::fputs("0\r\n8\r\n4\r\n9\r\n8\r\n4r4f4l4s.|4f8m8r4d4r.|\r\n", file) >= 0;
  if (file && std::fclose(file) == 0 && written) return {"opening_9_8", path};
  return {"opening_9_8", ""};
}

// Set once this process has played: FluidSynth is loaded then, and kept.
bool s_played = false;

// Where each time to sound is heard: FluidSynth's file driver, or a PulseAudio server of our own.
enum class Output { kFileDriver, kPulseAudio };

PulseServer& Pulse() {
  static PulseServer server(BenchFolder() + "/pulse");
  return server;
}

// Points the program's sequencer at the output; false when the output cannot be had here.
bool SetUpSound(Output output) {
  if (output == Output::kFileDriver) {
    setenv("NUV_AUDIO_DRIVER", "file", 1);
    setenv("NUV_AUDIO_FILE", (BenchFolder() + "/sound.wav").c_str(), 1);
    return true;
  }
  setenv("NUV_AUDIO_DRIVER", "pulseaudio", 1);
  unsetenv("NUV_AUDIO_FILE");
  return Pulse().Start();
}

// The lead-in the file of a press holds: where it first sounds when rendered offline. A press
// carries the gap at the end of the piece over into the next one, so a first press of a process
// writes another file than the presses after it (which all write the same). Worked out once, from
// the files the Play command writes (captured), each rendered in a process of its own.
double PieceLeadIn(const Piece& piece, bool laterPress) {
  static double leadIns[2] = {-1.0, -1.0};
  if (leadIns[0] >= 0) return leadIns[laterPress];
  const std::string midi[3] = {BenchFolder() + "/first.mid", BenchFolder() + "/later.mid",
                               BenchFolder() + "/third.mid"};
  BenchSession session;
  session.Run(piece.path, [&] {
    for (const std::string& path : midi) {
      session.dlg.m_playOutput = PlayOutput::File(path);
      session.dlg.OnPlay();
    }
  });
  if (!session.Messages().empty() || FileBytes(midi[1]).empty() || FileBytes(midi[1]) != FileBytes(midi[2]))
    return -1.0;
  leadIns[0] = LeadInSeconds(midi[0]);
  leadIns[1] = LeadInSeconds(midi[1]);
  return leadIns[0] >= 0 ? leadIns[laterPress] : -1.0;
}

// One press of "&Nuv"; the stop dialog closes once the listener has heard the first loud sample of
// the piece. Seconds from the press to that sample less the lead-in, or -1 when none came; `early`
// tells whether something was heard before the piece could sound.
// A first press of a process: the sequencer is made ready from the moment the dialog opened, as
// the program does, and the press comes at once after that moment, or once it is all ready. The
// listener is up before that moment, so that its own start does not give the preparation time.
enum class FirstPress { kAtOnce, kPrepared };

double PressUntilSound(BenchSession& session, Listener& listener, double leadIn, bool* early = nullptr,
                       FirstPress first = FirstPress::kAtOnce) {
  if (!listener.Arm()) return -1.0;
  PrepareSequencer();
  if (first == FirstPress::kPrepared) WaitForSequencerPreparation();
  bool heard = false;
  SoundClock::time_point heardAt;
  session.user.Do([&](HeadlessWindowSystem&) { heard = listener.Wait(std::chrono::seconds(20), &heardAt); });
  const SoundClock::time_point pressed = SoundClock::now();
  // A millisecond of slack for the listener's own estimate of when a sample came.
  const auto slack = std::chrono::duration<double>(leadIn - 1e-3);
  listener.Expect(pressed + std::chrono::duration_cast<SoundClock::duration>(slack));
  session.dlg.OnPlay();
  if (early) *early = listener.Early();
  if (!heard) return -1.0;
  return std::max(0.0, std::chrono::duration<double>(heardAt - pressed).count() - leadIn);
}

// Makes the listener of the output and presses once; the time, or a negative value on failure.
double ListenToPress(BenchSession& session, Output output, double leadIn, FirstPress first) {
  if (output == Output::kFileDriver) {
    FileDriverListener listener(BenchFolder() + "/sound.wav");
    return PressUntilSound(session, listener, leadIn, nullptr, first);
  }
  MonitorListener listener;
  return listener.Start() ? PressUntilSound(session, listener, leadIn, nullptr, first) : -1.0;
}

// Reports one time to sound; false, with the reason, when none was heard.
bool ReportTimeToSound(benchmark::State& state, double seconds, const char* failure) {
  if (seconds < 0) {
    state.SkipWithError(failure);
    return false;
  }
  state.SetIterationTime(seconds);
  return true;
}

// The first press of a run: the program begins making the sequencer ready (libfluidsynth, the
// synthesizer, the SoundFont) as its dialog opens, as the window and nuv-cli play do; the press
// comes at once and waits for what is not ready yet, or (`prepared`) once it is all ready, as a
// press a user makes after the window has been up a moment. Each one runs in a process of its own,
// forked before this process has touched FluidSynth.
void TimeToSoundFirstPress(benchmark::State& state, const Piece& piece, Output output, bool prepared) {
  if (!Usable(state, piece)) return;
  if (s_played) {
    state.SkipWithError("this process has played already: run the first presses first");
    return;
  }
  const double leadIn = PieceLeadIn(piece, false);
  if (leadIn < 0) {
    state.SkipWithError("the piece's lead-in could not be worked out");
    return;
  }
  if (!SetUpSound(output)) {
    state.SkipWithError("no PulseAudio server could be started (pulseaudio, parec installed?)");
    return;
  }
  for (auto _ : state) {
    const double seconds = InChild([&] {
      BenchSession session;
      double heard = -1.0;
      session.Run(piece.path, [&] {
        heard = ListenToPress(session, output, leadIn, prepared ? FirstPress::kPrepared : FirstPress::kAtOnce);
      });
      return session.Messages().empty() ? heard : -1.0;
    });
    if (!ReportTimeToSound(state, seconds, "the first press was not heard")) return;
  }
}

// Later presses keep the library, the synthesizer and the SoundFont, and through PulseAudio the
// audio output of the press before: the walk, the file, the player, the way to the listener (and
// a new file driver on the synthesizer each press).
void TimeToSoundLaterPress(benchmark::State& state, const Piece& piece, Output output) {
  if (!Usable(state, piece)) return;
  const double leadIn = PieceLeadIn(piece, true);
  if (leadIn < 0) {
    state.SkipWithError("the piece's lead-in could not be worked out");
    return;
  }
  s_played = true;
  if (!SetUpSound(output)) {
    state.SkipWithError("no PulseAudio server could be started (pulseaudio, parec installed?)");
    return;
  }
  BenchSession session;
  session.Run(piece.path, [&] {
    std::unique_ptr<Listener> listener;
    std::unique_ptr<MonitorListener> monitor;
    if (output == Output::kFileDriver) {
      listener = std::make_unique<FileDriverListener>(BenchFolder() + "/sound.wav");
    } else {
      monitor = std::make_unique<MonitorListener>();
      if (!monitor->Start()) {
        state.SkipWithError("parec did not record the null sink's monitor");
        return;
      }
      listener = std::move(monitor);
    }
    if (PressUntilSound(session, *listener, PieceLeadIn(piece, false)) == -1.0) {  // the first press
      state.SkipWithError("the first press was not heard");
      return;
    }
    // A later press that hears something before its piece can sound has heard what was left of the
    // piece before it: counted (heard_early), and its time is that of its own first loud sample.
    state.counters["heard_early"] = 0;
    for (auto _ : state) {
      bool early = false;
      if (!ReportTimeToSound(state, PressUntilSound(session, *listener, leadIn, &early), "a later press was not heard"))
        break;
      if (early) state.counters["heard_early"] += 1;
    }
  });
  // As the program ends: the output kept for a press to come closes before the server stops.
  CloseSequencerOutput();
  CheckQuiet(state, session);
}

void Register(int laterPresses) {
  const std::vector<Piece> pieces = BenchPieces();
  static const Piece opening = OpeningPiece();
  struct NamedOutput {
    const char* name;
    Output output;
  };
  constexpr NamedOutput kOutputs[] = {{"file_driver", Output::kFileDriver}, {"pulseaudio", Output::kPulseAudio}};
  // Before anything else, while this process has not loaded FluidSynth.
  for (const bool prepared : {false, true})
    for (const NamedOutput& output : kOutputs)
      benchmark::RegisterBenchmark(
          (std::string(prepared ? "TimeToSound/first_press_prepared/" : "TimeToSound/first_press/") + output.name)
              .c_str(),
          TimeToSoundFirstPress, opening, output.output, prepared)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OpenDialog", OpenDialog)->Unit(benchmark::kMicrosecond);
  for (const Piece& piece : pieces) {
    benchmark::RegisterBenchmark(("ReadNoteFile/" + piece.name).c_str(), ReadNoteFile, piece)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("ReadNoteLine/" + piece.name).c_str(), ReadNoteLine, piece)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("ScanMeasures/" + piece.name).c_str(), ScanMeasures, piece)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("IdentifyUsuls/" + piece.name).c_str(), IdentifyUsuls, piece)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("PlayCommand/" + piece.name).c_str(), PlayCommand, piece)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("WriteMidiFile/" + piece.name).c_str(), WriteMidiFile, piece)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("CaptureAndStopDialog/" + piece.name).c_str(), CaptureAndStopDialog, piece)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("RenderCommand/" + piece.name).c_str(), RenderCommand, piece)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const NamedOutput& output : kOutputs)
    benchmark::RegisterBenchmark((std::string("TimeToSound/later_press/") + output.name).c_str(), TimeToSoundLaterPress,
                                 opening, output.output)
        ->Iterations(laterPresses)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

// --later-presses=N: how many later presses each time-to-sound repetition times (20).
int main(int argc, char** argv) {
  CNuvApp app;  // the program's resources, for the dialogs it opens
  int laterPresses = 20;
  constexpr std::string_view kLaterPresses = "--later-presses=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.substr(0, kLaterPresses.size()) == kLaterPresses)
      laterPresses = std::max(1, std::atoi(argv[i] + kLaterPresses.size()));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  if (!InitializeBenchmarks(argc, argv)) return 1;
  Register(laterPresses);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
