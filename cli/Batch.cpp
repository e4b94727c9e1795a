#include "Batch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ExitStatus.h"
#include "Files.h"
#include "Terminal.h"
#include "platform/os/ExitSignals.h"

namespace {

// The output of one input: its name without folder and extension, in the folder.
std::string OutputPath(const std::string& folder, const std::string& input, const char* extension) {
  std::string name = input.substr(input.find_last_of('/') + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return folder + name + extension;
}

// All that was written to fd, from its start.
std::string ReadFrom(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  return text;
}

// Writes all of text to fd; false when it could not.
bool WriteAll(int fd, const char* text, size_t size) {
  for (size_t at = 0; at < size;) {
    const ssize_t written = write(fd, text + at, size - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += static_cast<size_t>(written);
  }
  return true;
}

void Report(const std::string& text) { WriteAll(STDERR_FILENO, text.data(), text.size()); }

// The exit status of a process as a shell would give it.
int ExitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0); }

// Which worker has taken each piece, in memory shared with the workers: 0 for a piece still to
// take, kRefused for one refused before any worker started, else the taker's number (from 1). A
// piece is taken by one compare-and-swap, so that a worker ended at any moment either has taken it,
// and the command sees that it has, or has not.
class PieceClaims {
 public:
  static constexpr int kRefused = -1;

  explicit PieceClaims(size_t pieces) : m_count(pieces) {
    m_size = sizeof(std::atomic<size_t>) + sizeof(std::atomic<int>) * std::max<size_t>(pieces, 1);
    void* memory = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    m_next = new (memory) std::atomic<size_t>(0);
    m_takers = reinterpret_cast<std::atomic<int>*>(static_cast<char*>(memory) + sizeof(std::atomic<size_t>));
    for (size_t piece = 0; piece < pieces; ++piece) new (&m_takers[piece]) std::atomic<int>(0);
  }
  ~PieceClaims() {
    if (m_next) munmap(m_next, m_size);
  }
  PieceClaims(const PieceClaims&) = delete;
  PieceClaims& operator=(const PieceClaims&) = delete;

  bool Made() const { return m_next != nullptr; }
  void Refuse(size_t piece) { m_takers[piece].store(kRefused); }
  int TakerOf(size_t piece) const { return m_takers[piece].load(); }

  // In a worker: the next piece, now its own; -1 when none is left. No piece below m_next is free.
  long Take(int worker) {
    for (size_t piece = m_next->load(); piece < m_count; ++piece) {
      int free = 0;
      if (!m_takers[piece].compare_exchange_strong(free, worker)) continue;
      for (size_t next = m_next->load(); next < piece + 1 && !m_next->compare_exchange_weak(next, piece + 1);) {
      }
      return static_cast<long>(piece);
    }
    return -1;
  }

  // The pieces still to take.
  size_t Left() const {
    size_t left = 0;
    for (size_t piece = m_next->load(); piece < m_count; ++piece) left += m_takers[piece].load() == 0;
    return left;
  }
  bool AnyLeft() const { return Left() > 0; }

 private:
  size_t m_count, m_size = 0;
  std::atomic<size_t>* m_next = nullptr;
  std::atomic<int>* m_takers = nullptr;
};

static_assert(std::atomic<size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the claims are shared between processes");

// What a worker tells the command of a piece done, ahead of what the piece said (`said` bytes).
struct PieceRecord {
  uint64_t piece;
  int64_t audioMs;
  uint32_t said;
  int32_t status;
  uint8_t withoutKudum;
};

// The command's worker line: a running worker, the pipe its records come through, the file its
// messages go to, its room in the shared files.
struct Worker {
  pid_t pid = -1;
  int number = 0;
  int records = -1;
  int err = -1;
  int room = -1;
  bool didAny = false;  // told of a piece
  std::string pending;  // a record not read whole yet
};

// Runs the command on one piece in a copy of the worker made for it, which the piece's end ends,
// and tells what the piece's command noted in `notes` (memory the two share). The exit status as a
// shell gives it.
int RunInCopy(int (*run)(int argc, char** argv), int argc, char** argv, PieceNotes* notes) {
  const pid_t worker = getpid();
  const pid_t copy = fork();
  if (copy == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != worker) raise(SIGTERM);
    const int status = run(argc, argv);
    if (notes) *notes = CurrentPieceNotes();
    std::fflush(nullptr);
    _exit(status);
  }
  if (copy < 0) {
    std::fputs("nuv-cli: no copy of nuv-cli could be made\n", stderr);
    return kExitMessage;
  }
  int raw = 0;
  while (waitpid(copy, &raw, 0) < 0)
    if (errno != EINTR) return kExitMessage;
  return ExitStatus(raw);
}

// The worker's life: takes piece after piece until none is left, each run as the command alone
// runs it, then ends. A piece with a WAV file is run in a copy of the worker of its own: the
// synthesizer keeps what it played (its voices, its effects' tails), which would sound in the
// next piece; against seconds of sound, a copy costs nothing.
[[noreturn]] void Work(const BatchRequest& request, PieceClaims& claims, int number, int err, int records,
                       int (*run)(int argc, char** argv)) {
  const bool sound = std::any_of(request.outputs.begin(), request.outputs.end(),
                                 [](const BatchOutput& output) { return output.option == "--wav"; });
  void* shared =
      sound ? mmap(nullptr, sizeof(PieceNotes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0) : MAP_FAILED;
  PieceNotes* copyNotes = shared != MAP_FAILED ? new (shared) PieceNotes : nullptr;  // none: the notes go untold
  for (;;) {
    // Emptied before the piece is taken: what the file holds is only ever the piece under way's.
    if (ftruncate(err, 0) != 0 || lseek(err, 0, SEEK_SET) != 0) break;
    const long piece = claims.Take(number);
    if (piece < 0) break;
    const std::string& path = request.inputs[static_cast<size_t>(piece)];
    std::vector<std::string> arguments = {request.command, path};
    for (const BatchOutput& output : request.outputs)
      arguments.insert(arguments.end(), {output.option, OutputPath(output.folder, path, output.extension.c_str())});
    arguments.insert(arguments.end(), request.options.begin(), request.options.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    CurrentPieceNotes() = {};
    int status = 0;
    if (sound) {
      if (copyNotes) *copyNotes = {};
      status = RunInCopy(run, static_cast<int>(arguments.size()), argv.data(), copyNotes);
      if (copyNotes) CurrentPieceNotes() = *copyNotes;
    } else {
      status = run(static_cast<int>(arguments.size()), argv.data());
    }
    std::fflush(nullptr);
    const std::string said = ReadFrom(err);
    const PieceNotes& notes = CurrentPieceNotes();
    const PieceRecord record = {static_cast<uint64_t>(piece), notes.audioMs, static_cast<uint32_t>(said.size()), status,
                                notes.withoutKudum};
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
    bytes += said;
    if (!WriteAll(records, bytes.data(), bytes.size())) break;
  }
  std::fflush(nullptr);
  _exit(0);
}

// Starts a worker; its pid -1 when none could be made.
Worker StartWorker(const BatchRequest& request, PieceClaims& claims, SharedExitFiles& files, int number,
                   const std::vector<Worker>& others, int (*run)(int argc, char** argv)) {
  Worker worker;
  worker.number = number;
  int pipeEnds[2];
  worker.err = memfd_create("nuv-cli messages", MFD_CLOEXEC);
  if (worker.err < 0) return worker;
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    close(worker.err);
    return worker;
  }
  worker.room = files.TakeRoom();
  const pid_t command = getpid();
  worker.pid = fork();
  if (worker.pid == 0) {
    // The worker ends with the command, however that ends (a signal the command alone was sent,
    // even SIGKILL): it is sent SIGTERM then, whose handler removes its partial output
    // (ExitSignals.h). A command that ended before the worker could ask for that has left it to
    // init already.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != command) raise(SIGTERM);
    files.Use(worker.room);
    for (const Worker& other : others) {
      close(other.records);
      close(other.err);
    }
    close(pipeEnds[0]);
    dup2(worker.err, STDERR_FILENO);
    // Each piece returns to the worker instead of ending the process.
    SetProcessEnd(nullptr);
    Work(request, claims, number, worker.err, pipeEnds[1], run);
  }
  close(pipeEnds[1]);
  if (worker.pid < 0) {
    close(pipeEnds[0]);
    close(worker.err);
    files.Leave(worker.room);
    return worker;
  }
  worker.records = pipeEnds[0];
  return worker;
}

// Why each input's piece is refused before any worker writes, "" for one that goes on: an output
// that is one of the command's inputs (any of them: each piece checks only its own) or the output
// of an earlier piece, under any name (a symbolic or a hard link too), worded as the command alone
// words an output that is its note file.
std::vector<std::string> Clashes(const BatchRequest& request) {
  std::map<FileIdentity, std::string> taken;  // the inputs, then the outputs of the pieces that go on
  for (const std::string& input : request.inputs)
    if (FileIdentity identity; IdentifyFile(input, identity)) taken.emplace(identity, input);
  std::vector<std::string> refusals(request.inputs.size());
  for (size_t i = 0; i < request.inputs.size(); ++i) {
    std::vector<std::pair<FileIdentity, std::string>> outputs;
    for (const BatchOutput& output : request.outputs) {
      const std::string path = OutputPath(output.folder, request.inputs[i], output.extension.c_str());
      FileIdentity identity;
      if (!IdentifyFile(path, identity)) continue;  // its folder is missing: the piece says so
      const auto at = taken.find(identity);
      if (at != taken.end()) {
        refusals[i] = "nuv-cli: " + SameFileText(path, at->second) + "\n";
        break;
      }
      outputs.emplace_back(identity, path);
    }
    if (refusals[i].empty()) taken.insert(outputs.begin(), outputs.end());
  }
  return refusals;
}

// The report of a piece that said anything: the input, how it ended, then what its command said,
// line by line.
std::string PieceReport(const std::string& input, int status, const std::string& said, bool terminal) {
  std::string text = std::string(terminal ? "\r\033[K" : "") + "nuv-cli: " + TerminalText(input) +
                     (status == kExitDone     ? " done:\n"
                      : status == kExitPartly ? " done, with a message (exit status 3):\n"
                                              : " failed (exit status " + std::to_string(status) + "):\n");
  for (size_t from = 0, end; from < said.size(); from = end + 1) {
    end = said.find('\n', from);
    if (end == std::string::npos) end = said.size();
    text += "  " + said.substr(from, end - from) + "\n";
  }
  return text;
}

// A length of time as a clock shows it: M:SS, or H:MM:SS from an hour.
std::string ClockText(long long ms) {
  const long long seconds = std::max(0LL, ms) / 1000;
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

long long NowMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// What the pieces came to, as the progress line and the last line count them.
struct Tally {
  size_t done = 0, clean = 0, approximated = 0, withoutKudum = 0, failed = 0, partly = 0;
  long long audioMs = 0;
  unsigned long long bytes = 0;  // of the inputs done, for the time left
};

}  // namespace

PieceNotes& CurrentPieceNotes() {
  static PieceNotes notes;
  return notes;
}

int RunBatch(const BatchRequest& request, int (*run)(int argc, char** argv)) {
  // Two inputs of one name would write one output, the later over the earlier.
  std::map<std::string, std::string> outputs;
  for (const std::string& input : request.inputs) {
    if (input == "-") {
      std::fputs("nuv-cli: standard input (-) is one note file, not one of a collection\n", stderr);
      return kExitUsage;
    }
    const std::string out = OutputPath(request.outputs.empty() ? "" : request.outputs[0].folder, input, "");
    if (const auto [at, added] = outputs.emplace(out, input); !added) {
      std::fprintf(stderr, "nuv-cli: '%s' and '%s' would write one output\n", TerminalText(at->second).c_str(),
                   TerminalText(input).c_str());
      return kExitUsage;
    }
  }
  const size_t count = request.inputs.size();
  const std::vector<std::string> refusals = Clashes(request);
  // The inputs' sizes: the time left is told by the bytes still to do.
  std::vector<unsigned long long> sizes(count, 0);
  unsigned long long totalBytes = 0;
  for (size_t i = 0; i < count; ++i)
    if (struct stat info = {}; stat(request.inputs[i].c_str(), &info) == 0 && S_ISREG(info.st_mode))
      totalBytes += sizes[i] = static_cast<unsigned long long>(info.st_size);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const size_t jobs = request.jobs > 0 ? static_cast<size_t>(request.jobs)
                      : processors > 0 ? static_cast<size_t>(processors)
                                       : 1;
  const bool terminal = isatty(STDERR_FILENO);
  const bool audio = std::any_of(request.outputs.begin(), request.outputs.end(),
                                 [](const BatchOutput& output) { return output.option == "--wav"; });
  const long long start = NowMs();

  Tally tally;
  std::vector<bool> finished(count, false);
  long long shownAt = -1;
  std::string shownLine;
  // The progress line, a twentieth of a second apart at most (`now`: at once).
  const auto progress = [&](bool now) {
    if (!terminal) return;
    const long long at = NowMs();
    if (!now && shownAt >= 0 && at - shownAt < 50) return;
    std::string line =
        "  " + request.command + ": " + std::to_string(tally.done) + " of " + std::to_string(count) + " done";
    if (tally.failed) line += ", " + std::to_string(tally.failed) + " failed";
    if (audio) line += ", " + ClockText(tally.audioMs) + " of audio";
    if (tally.done > 0 && tally.done < count) {
      const double left = tally.bytes > 0 && totalBytes > tally.bytes
                              ? static_cast<double>(totalBytes - tally.bytes) / static_cast<double>(tally.bytes)
                              : static_cast<double>(count - tally.done) / static_cast<double>(tally.done);
      line += ", " + ClockText(static_cast<long long>(static_cast<double>(at - start) * left)) + " left";
    }
    if (line == shownLine) return;
    // A line shorter than the one shown clears what is left of it.
    const bool shorter = line.size() < shownLine.size();
    shownLine = line;
    shownAt = at;
    std::fprintf(stderr, "\r%s%s", shorter ? "\033[K" : "", line.c_str());
    std::fflush(stderr);
  };
  // A piece's end, with what it said.
  const auto finish = [&](size_t piece, int status, const std::string& said, const PieceNotes& notes) {
    finished[piece] = true;
    ++tally.done;
    tally.bytes += sizes[piece];
    tally.audioMs += notes.audioMs;
    if (status == kExitDone || status == kExitPartly) {
      if (status == kExitPartly) ++tally.partly;
      ++(notes.withoutKudum ? tally.withoutKudum : status == kExitPartly ? tally.approximated : tally.clean);
    } else {
      ++tally.failed;
    }
    if (status != kExitDone || !said.empty()) {
      Report(PieceReport(request.inputs[piece], status, said, terminal));
      shownLine.clear();
    }
  };

  PieceClaims claims(count);
  for (size_t i = 0; i < count; ++i)
    if (!refusals[i].empty()) {
      if (claims.Made()) claims.Refuse(i);
      finish(i, kExitUsage, refusals[i], {});
    }
  const size_t toDo = count - tally.done;
  const size_t workerCount = std::min(jobs, toDo);
  // Where each worker registers its files, for what one killed leaves to be removed.
  SharedExitFiles files(static_cast<int>(workerCount));
  std::fflush(nullptr);  // nothing buffered is written twice by the workers
  std::vector<Worker> workers;
  int numbers = 0;
  // The workers start taking pieces as soon as each is made. Making one costs about what a small
  // piece does, so one more is made at first only while each would have two pieces at least to
  // take; while pieces are left and none has ended for a millisecond (pieces that take their time),
  // one more is made then, up to the number asked for.
  const auto addWorker = [&] {
    Worker worker = StartWorker(request, claims, files, ++numbers, workers, run);
    if (worker.pid < 0) return false;
    workers.push_back(std::move(worker));
    return true;
  };
  if (claims.Made())
    while (workers.size() < workerCount && claims.Left() > 2 * workers.size() && addWorker()) {
    }
  progress(true);

  std::vector<pollfd> waits;
  while (!workers.empty()) {
    waits.clear();
    for (const Worker& worker : workers) waits.push_back({worker.records, POLLIN, 0});
    // On a terminal the line's time left is brought up to date while nothing ends.
    const bool more = workers.size() < workerCount && claims.AnyLeft();
    const int ready = poll(waits.data(), waits.size(), more ? 1 : terminal ? 250 : -1);
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0 && more) addWorker();
    for (size_t w = waits.size(); w-- > 0;) {
      if (!waits[w].revents) continue;
      Worker& worker = workers[w];
      char buffer[16384];
      const ssize_t got = read(worker.records, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        worker.pending.append(buffer, static_cast<size_t>(got));
        while (worker.pending.size() >= sizeof(PieceRecord)) {
          PieceRecord record;
          std::memcpy(&record, worker.pending.data(), sizeof record);
          if (worker.pending.size() < sizeof record + record.said || record.piece >= count) break;
          finish(record.piece, record.status, worker.pending.substr(sizeof record, record.said),
                 {record.withoutKudum != 0, record.audioMs});
          worker.pending.erase(0, sizeof record + record.said);
          worker.didAny = true;
        }
        continue;
      }
      // The worker has ended: ended by itself with nothing left to take, or by a signal or a crash
      // in the middle of a piece, which is told as failed with what it had said, and what it had
      // under way (an output's fresh file) is removed.
      int raw = 0;
      while (waitpid(worker.pid, &raw, 0) < 0 && errno == EINTR) {
      }
      files.Leave(worker.room);
      bool underWay = false;
      for (size_t piece = 0; piece < count; ++piece)
        if (!finished[piece] && claims.TakerOf(piece) == worker.number) {
          const int status = ExitStatus(raw);
          finish(piece, status == kExitDone ? kExitMessage : status, ReadFrom(worker.err), {});
          underWay = true;
        }
      close(worker.records);
      close(worker.err);
      const bool replace = (underWay || worker.didAny) && claims.AnyLeft();
      workers.erase(workers.begin() + static_cast<long>(w));
      // Another takes over from a worker that ended in the middle; one that could do nothing at
      // all is not made again, but those left go on.
      if (replace) addWorker();
      break;  // the waits are of the workers as they were
    }
    progress(false);
  }
  // What no worker could take fails.
  for (size_t piece = 0; piece < count; ++piece)
    if (!finished[piece]) finish(piece, kExitMessage, "no copy of nuv-cli could be made\n", {});
  progress(true);
  if (terminal) std::fputs("\n", stderr);
  std::string last = "nuv-cli: " + std::to_string(count) + (count == 1 ? " piece: " : " pieces: ") +
                     std::to_string(tally.clean) + " clean, " + std::to_string(tally.approximated) + " approximated, ";
  if (request.command == "render") last += std::to_string(tally.withoutKudum) + " without kudüm, ";
  last += std::to_string(tally.failed) + " failed\n";
  Report(last);
  return tally.failed ? kExitMessage : tally.partly ? kExitPartly : kExitDone;
}
