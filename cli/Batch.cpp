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
#include "Said.h"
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
    Complain(IDS_CLI_NO_COPY);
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
  std::string text = std::string(terminal ? "\r\033[K" : "") + "nuv-cli: " +
                     (status == kExitDone     ? Said(IDS_CLI_PIECE_DONE, TerminalText(input))
                      : status == kExitPartly ? Said(IDS_CLI_PIECE_PARTLY, TerminalText(input))
                                              : Said(IDS_CLI_PIECE_FAILED, TerminalText(input), status)) +
                     "\n";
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

// One collection in the command: its workers, its pieces' ends and the line that shows them.
class Collection {
 public:
  Collection(const BatchRequest& request, int (*run)(int argc, char** argv), const std::vector<std::string>& refusals,
             size_t jobs)
      : m_request(request),
        m_run(run),
        m_count(request.inputs.size()),
        m_workerCount(std::min(jobs, m_count - static_cast<size_t>(std::count_if(
                                                   refusals.begin(), refusals.end(),
                                                   [](const std::string& refusal) { return !refusal.empty(); })))),
        m_claims(m_count),
        m_files(static_cast<int>(m_workerCount)),
        m_finished(m_count, false),
        m_sizes(m_count, 0) {
    // The inputs' sizes: the time left is told by the bytes still to do, on a terminal only, so that
    // a collection written to a log asks nothing more of its inputs before its first piece.
    for (size_t i = 0; m_terminal && i < m_count; ++i)
      if (struct stat info = {}; stat(request.inputs[i].c_str(), &info) == 0 && S_ISREG(info.st_mode))
        m_totalBytes += m_sizes[i] = static_cast<unsigned long long>(info.st_size);
    for (size_t i = 0; i < m_count; ++i)
      if (!refusals[i].empty()) {
        if (m_claims.Made()) m_claims.Refuse(i);
        Finish(i, kExitUsage, refusals[i], {});
      }
  }

  int Run() {
    std::fflush(nullptr);  // nothing buffered is written twice by the workers
    // The workers start taking pieces as soon as each is made. Making one costs about what a
    // small piece does, so one more is made at first only while each would have two pieces at
    // least to take; while pieces are left and none has ended for a millisecond (pieces that take
    // their time), one more is made then, up to the number asked for.
    if (m_claims.Made())
      while (m_workers.size() < m_workerCount && m_claims.Left() > 2 * m_workers.size() && AddWorker()) {
      }
    ShowProgress(true);
    std::vector<pollfd> waits;
    while (!m_workers.empty()) {
      waits.clear();
      for (const Worker& worker : m_workers) waits.push_back({worker.records, POLLIN, 0});
      // On a terminal the line's time left is brought up to date while nothing ends.
      const bool more = m_workers.size() < m_workerCount && m_claims.AnyLeft();
      const int ready = poll(waits.data(), waits.size(), more ? 1 : m_terminal ? 250 : -1);
      if (ready < 0 && errno != EINTR) break;
      if (ready == 0 && more) AddWorker();
      for (size_t w = waits.size(); w-- > 0;)
        if (waits[w].revents && !ReadRecords(m_workers[w])) {
          EndWorker(w);
          break;  // the waits are of the workers as they were
        }
      ShowProgress(false);
    }
    // What no worker could take fails.
    for (size_t piece = 0; piece < m_count; ++piece)
      if (!m_finished[piece]) Finish(piece, kExitMessage, Said(IDS_CLI_NO_COPY) + "\n", {});
    ShowProgress(true);
    if (m_terminal) std::fputs("\n", stderr);
    Report(LastLine());
    return m_tally.failed ? kExitMessage : m_tally.partly ? kExitPartly : kExitDone;
  }

 private:
  // The progress line, a twentieth of a second apart at most (`now`: at once).
  void ShowProgress(bool now) {
    if (!m_terminal) return;
    const long long at = NowMs();
    if (!now && m_shownAt >= 0 && at - m_shownAt < 50) return;
    std::string line =
        "  " + Said(IDS_CLI_PROGRESS, m_request.command, static_cast<int>(m_tally.done), static_cast<int>(m_count));
    if (m_tally.failed) line += Said(IDS_CLI_PROGRESS_FAILED, static_cast<int>(m_tally.failed));
    if (m_audio) line += Said(IDS_CLI_PROGRESS_AUDIO, ClockText(m_tally.audioMs));
    if (m_tally.done > 0 && m_tally.done < m_count) {
      const double left = m_tally.bytes > 0 && m_totalBytes > m_tally.bytes
                              ? static_cast<double>(m_totalBytes - m_tally.bytes) / static_cast<double>(m_tally.bytes)
                              : static_cast<double>(m_count - m_tally.done) / static_cast<double>(m_tally.done);
      // Rounded up: a second at least while any piece is left.
      line += Said(IDS_CLI_PROGRESS_LEFT,
                   ClockText(static_cast<long long>(static_cast<double>(at - m_start) * left) + 999));
    }
    if (line == m_shownLine) return;
    // A line shorter than the one shown clears what is left of it.
    const bool shorter = line.size() < m_shownLine.size();
    m_shownLine = line;
    m_shownAt = at;
    std::fprintf(stderr, "\r%s%s", shorter ? "\033[K" : "", line.c_str());
    std::fflush(stderr);
  }

  // A piece's end, with what it said.
  void Finish(size_t piece, int status, const std::string& said, const PieceNotes& notes) {
    m_finished[piece] = true;
    ++m_tally.done;
    m_tally.bytes += m_sizes[piece];
    m_tally.audioMs += notes.audioMs;
    if (status == kExitDone || status == kExitPartly) {
      if (status == kExitPartly) ++m_tally.partly;
      ++(notes.withoutKudum ? m_tally.withoutKudum : status == kExitPartly ? m_tally.approximated : m_tally.clean);
    } else {
      ++m_tally.failed;
    }
    if (status != kExitDone || !said.empty()) {
      Report(PieceReport(m_request.inputs[piece], status, said, m_terminal));
      m_shownLine.clear();
    }
  }

  bool AddWorker() {
    Worker worker = StartWorker(m_request, m_claims, m_files, ++m_numbers, m_workers, m_run);
    if (worker.pid < 0) return false;
    m_workers.push_back(std::move(worker));
    return true;
  }

  // Reads what the worker told and finishes each piece told whole; false once it has ended.
  bool ReadRecords(Worker& worker) {
    char buffer[16384];
    const ssize_t got = read(worker.records, buffer, sizeof buffer);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    worker.pending.append(buffer, static_cast<size_t>(got));
    while (worker.pending.size() >= sizeof(PieceRecord)) {
      PieceRecord record;
      std::memcpy(&record, worker.pending.data(), sizeof record);
      if (worker.pending.size() < sizeof record + record.said || record.piece >= m_count) break;
      Finish(record.piece, record.status, worker.pending.substr(sizeof record, record.said),
             {record.withoutKudum != 0, record.audioMs});
      worker.pending.erase(0, sizeof record + record.said);
      worker.didAny = true;
    }
    return true;
  }

  // The worker has ended: by itself with nothing left to take, or by a signal or a crash in the
  // middle of a piece, which is told as failed with what it had said, and what it had under way (an
  // output's fresh file) is removed; another takes over then. One that could do nothing at all is
  // not made again, but those left go on.
  void EndWorker(size_t index) {
    Worker& worker = m_workers[index];
    int raw = 0;
    while (waitpid(worker.pid, &raw, 0) < 0 && errno == EINTR) {
    }
    m_files.Leave(worker.room);
    bool underWay = false;
    for (size_t piece = 0; piece < m_count; ++piece)
      if (!m_finished[piece] && m_claims.TakerOf(piece) == worker.number) {
        const int status = ExitStatus(raw);
        Finish(piece, status == kExitDone ? kExitMessage : status, ReadFrom(worker.err), {});
        underWay = true;
      }
    close(worker.records);
    close(worker.err);
    const bool replace = (underWay || worker.didAny) && m_claims.AnyLeft();
    m_workers.erase(m_workers.begin() + static_cast<long>(index));
    if (replace) AddWorker();
  }

  std::string LastLine() const {
    const auto count = [](size_t number) { return static_cast<int>(number); };
    const std::string pieces = ResourceText(m_count == 1 ? IDS_CLI_PIECE : IDS_CLI_PIECES);
    if (m_request.command == "render")
      return "nuv-cli: " +
             Said(IDS_CLI_LAST_RENDER, count(m_count), pieces, count(m_tally.clean), count(m_tally.approximated),
                  count(m_tally.withoutKudum), count(m_tally.failed)) +
             "\n";
    return "nuv-cli: " +
           Said(IDS_CLI_LAST, count(m_count), pieces, count(m_tally.clean), count(m_tally.approximated),
                count(m_tally.failed)) +
           "\n";
  }

  const BatchRequest& m_request;
  int (*m_run)(int argc, char** argv);
  const size_t m_count, m_workerCount;
  PieceClaims m_claims;
  SharedExitFiles m_files;  // where each worker registers its files, for what one killed leaves
  std::vector<Worker> m_workers;
  int m_numbers = 0;  // of the workers made so far
  Tally m_tally;
  std::vector<bool> m_finished;
  std::vector<unsigned long long> m_sizes;
  unsigned long long m_totalBytes = 0;
  const bool m_terminal = isatty(STDERR_FILENO) != 0;
  const bool m_audio = std::any_of(m_request.outputs.begin(), m_request.outputs.end(),
                                   [](const BatchOutput& output) { return output.option == "--wav"; });
  const long long m_start = NowMs();
  long long m_shownAt = -1;
  std::string m_shownLine;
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
      Complain(IDS_CLI_STDIN_IN_COLLECTION);
      return kExitUsage;
    }
    const std::string out = OutputPath(request.outputs.empty() ? "" : request.outputs[0].folder, input, "");
    if (const auto [at, added] = outputs.emplace(out, input); !added) {
      Complain(IDS_CLI_ONE_OUTPUT, TerminalText(at->second), TerminalText(input));
      return kExitUsage;
    }
  }
  const std::vector<std::string> refusals = Clashes(request);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const size_t jobs = request.jobs > 0 ? static_cast<size_t>(request.jobs)
                      : processors > 0 ? static_cast<size_t>(processors)
                                       : 1;
  Collection collection(request, run, refusals, jobs);
  return collection.Run();
}
