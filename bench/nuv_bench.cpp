// The program's own steps, timed in the process: reading a note file, measuring and identifying it,
// the Play command with the sequencer capturing the file, the file writer, and the time from
// pressing "&Nuv" to the first audio buffer the audio driver takes.
//
// Time to sound is watched from outside the program: FluidSynth's "file" driver writes each buffer
// it takes from the synthesizer to its WAV file as it gets it, so a thread of the benchmark watches
// that file and notes when it first grows past its header. Nothing in the program knows.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "app/Nuv.h"
#include "app/OkDlg.h"
#include "cli/Commands.h"
#include "platform/mci/Mci.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// The identification turns the scanner's measure values into catalogue indexes, so each call starts
// again from the scanner's values.
void IdentifyUsuls(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  BenchSession session;
  session.Run(piece.path, [&] {
    Score& score = session.dlg.m_score;
    ::ScanMeasures(score.note, score.bars);
    const int usul1 = session.dlg.m_score.bars.usul1, usul2 = session.dlg.m_score.bars.usul2;
    for (auto _ : state) {
      session.dlg.m_score.bars.usul1 = usul1;
      session.dlg.m_score.bars.usul2 = usul2;
      session.dlg.IdentifyUsuls();
    }
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * session.dlg.m_score.note.length);
}

// "&Nuv" as nuv-cli render presses it: the walk, the file writer, the sequencer copying the file
// to OUT instead of playing it, the stop dialog closed at once, the temporary file removed.
void PlayCommand(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  const std::string out = BenchFolder() + "/captured.mid";
  BenchSession session;
  SetSequencerCapture(out.c_str());
  session.Run(piece.path, [&] {
    for (auto _ : state) session.dlg.OnPlay();
  });
  SetSequencerCapture(nullptr);
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(out));
}

// The file writer on the buffers of one rendering: a fresh temporary file, the header and the five
// tracks, and then, as always, the file handed to the (capturing) sequencer and the stop dialog.
// CaptureAndStopDialog below times that last part on its own.
void WriteMidiFile(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  const std::string out = BenchFolder() + "/captured.mid";
  BenchSession session;
  SetSequencerCapture(out.c_str());
  session.Run(piece.path, [&] {
    session.dlg.OnPlay();
    for (auto _ : state) session.dlg.WriteMidiFile();
  });
  SetSequencerCapture(nullptr);
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(out));
}

// What PlayMidiFile does with a written file in capture mode, but on a file that stays: open (which
// reads the header and copies the file), status, play, the stop dialog, close.
void CaptureAndStopDialog(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  const std::string kept = BenchFolder() + "/kept.mid";
  const std::string out = BenchFolder() + "/captured.mid";
  BenchSession session;
  session.Run(piece.path, [&] {
    SetSequencerCapture(kept.c_str());
    session.dlg.OnPlay();
    SetSequencerCapture(out.c_str());
    for (auto _ : state) {
      MCI_OPEN_PARMS open = {};
      open.lpstrDeviceType = "sequencer";
      open.lpstrElementName = kept.c_str();
      mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
      MCI_STATUS_PARMS status = {};
      status.dwItem = MCI_SEQ_STATUS_PORT;
      mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
      MCI_PLAY_PARMS play = {};
      mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
      COkDlg stop;
      stop.DoModal();
      mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0);
    }
    SetSequencerCapture(nullptr);
  });
  CheckQuiet(state, session);
  state.SetBytesProcessed(state.iterations() * FileSize(out));
}

// Watches the file driver's WAV file from a thread of its own and notes when audio first follows
// the header, that is, when the driver has taken its first buffer.
class FirstBufferWatch {
 public:
  explicit FirstBufferWatch(std::string path) : m_path(std::move(path)) {}
  ~FirstBufferWatch() { Stop(); }

  void Start() {
    Stop();
    std::remove(m_path.c_str());
    m_seen = false;
    m_stop = false;
    m_thread = std::thread([this] { Watch(); });
  }
  // Waits until the first buffer has been seen, at most `timeout`; false if it never came.
  bool Wait(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!m_seen && Clock::now() < deadline) std::this_thread::yield();
    return m_seen;
  }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  Clock::time_point SeenAt() const { return m_seenAt; }

 private:
  void Watch() {
    long dataStart = -1;
    while (!m_stop) {
      struct stat status;
      if (stat(m_path.c_str(), &status) == 0) {
        if (dataStart < 0) dataStart = DataStart(status.st_size);
        if (dataStart >= 0 && status.st_size > dataStart) {
          m_seenAt = Clock::now();
          m_seen = true;
          return;
        }
      }
      std::this_thread::yield();
    }
  }
  // Where the samples begin: behind the "data" chunk's header, once the header is there.
  long DataStart(long size) const {
    if (size < 12) return -1;
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file) return -1;
    unsigned char header[256];
    const long got = static_cast<long>(std::fread(header, 1, sizeof header, file));
    std::fclose(file);
    for (long at = 12; at + 8 <= got;) {
      const long length = header[at + 4] | header[at + 5] << 8 | header[at + 6] << 16 | long{header[at + 7]} << 24;
      if (std::memcmp(header + at, "data", 4) == 0) return at + 8;
      at += 8 + length + (length & 1);
    }
    return -1;
  }

  std::string m_path;
  std::thread m_thread;
  std::atomic<bool> m_seen{false}, m_stop{false};
  Clock::time_point m_seenAt;
};

// One press of "&Nuv" with the file driver playing; the stop dialog closes once the first buffer
// is seen. Seconds from the press to that buffer, or a negative value when none came.
double PressUntilSound(BenchSession& session, FirstBufferWatch& watch) {
  bool heard = false;
  watch.Start();
  session.user.Do([&](HeadlessWindowSystem&) { heard = watch.Wait(std::chrono::seconds(20)); });
  const Clock::time_point pressed = Clock::now();
  session.dlg.OnPlay();
  watch.Stop();
  return heard ? std::chrono::duration<double>(watch.SeenAt() - pressed).count() : -1.0;
}

const char* SoundFontOf(int which) {
  return which == 0 ? nullptr : "/usr/share/sounds/sf2/TimGM6mb.sf2";  // 0: the program's default
}

void SetUpSound(int soundFont) {
  setenv("NUV_AUDIO_DRIVER", "file", 1);
  setenv("NUV_AUDIO_FILE", (BenchFolder() + "/sound.wav").c_str(), 1);
  if (const char* path = SoundFontOf(soundFont))
    setenv("NUV_SOUNDFONT", path, 1);
  else
    unsetenv("NUV_SOUNDFONT");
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

// Set once this process has played: FluidSynth is loaded then, and kept.
bool s_played = false;

// The first press of a run loads libfluidsynth, makes the synthesizer and loads the SoundFont. Each
// one runs in a process of its own, forked before this process has touched FluidSynth.
void TimeToSoundFirstPress(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  if (s_played) {
    state.SkipWithError("this process has played already: run the first presses first");
    return;
  }
  SetUpSound(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int channel[2];
    if (pipe(channel) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      BenchSession session;
      FirstBufferWatch watch(BenchFolder() + "/sound.wav");
      double seconds = -1.0;
      session.Run(piece.path, [&] { seconds = PressUntilSound(session, watch); });
      if (!session.Messages().empty()) seconds = -1.0;
      const ssize_t written = write(channel[1], &seconds, sizeof seconds);
      _exit(written == sizeof seconds ? 0 : 1);
    }
    close(channel[1]);
    double seconds = -1.0;
    const ssize_t got = read(channel[0], &seconds, sizeof seconds);
    close(channel[0]);
    waitpid(child, nullptr, 0);
    if (got != sizeof seconds || seconds < 0) {
      state.SkipWithError("the first press did not reach the audio driver");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

// Later presses keep the library, the synthesizer and the SoundFont: the walk, the file, and a new
// audio driver on the synthesizer.
void TimeToSoundLaterPress(benchmark::State& state, const Piece& piece) {
  if (!Usable(state, piece)) return;
  s_played = true;
  SetUpSound(static_cast<int>(state.range(0)));
  BenchSession session;
  FirstBufferWatch watch(BenchFolder() + "/sound.wav");
  bool ok = true;
  session.Run(piece.path, [&] {
    ok = PressUntilSound(session, watch) >= 0;  // the first press
    for (auto _ : state) {
      const double seconds = PressUntilSound(session, watch);
      if (seconds < 0) {
        ok = false;
        break;
      }
      state.SetIterationTime(seconds);
    }
  });
  if (!ok) state.SkipWithError("a press did not reach the audio driver");
  CheckQuiet(state, session);
}

void Register() {
  const std::vector<Piece> pieces = BenchPieces();
  const Piece& tune = pieces.front();
  // Before anything else, while this process has not loaded FluidSynth.
  benchmark::RegisterBenchmark("TimeToSound/first_press/tune_9_8", TimeToSoundFirstPress, tune)
      ->ArgName("soundfont")
      ->Arg(0)
      ->Arg(1)
      ->Iterations(1)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true)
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
  benchmark::RegisterBenchmark("TimeToSound/later_press/tune_9_8", TimeToSoundLaterPress, tune)
      ->ArgName("soundfont")
      ->Arg(0)
      ->Arg(1)
      ->Iterations(20)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (!InitializeBenchmarks(argc, argv)) return 1;
  CNuvApp app;
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
