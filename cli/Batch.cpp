#include "Batch.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "Session.h"
#include "platform/TempFile.h"

namespace {

// The output of one input: its name without folder and extension, in the folder.
std::string OutputPath(const std::string& folder, const std::string& input, const char* extension) {
  std::string name = input.substr(input.find_last_of('/') + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return folder + name + extension;
}

// What the workers share with the one that started them: the next input to take and how many are
// done, failed or gave a message.
struct Shared {
  std::atomic<size_t> next, done, failed, partly;
};

std::string ReadFrom(int fd) {
  std::string text;
  char buffer[4096];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// Writes all of text to stderr in one go where it can, so that the workers' reports do not mix.
void Report(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t written = write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    at += static_cast<size_t>(written);
  }
}

// One input in a fresh copy of this process, with its stderr in errFd; its exit status.
int RunInCopy(const BatchRequest& request, const std::string& input, int errFd, int (*run)(int argc, char** argv)) {
  std::vector<std::string> arguments = {request.command, input};
  for (const BatchOutput& output : request.outputs)
    arguments.insert(arguments.end(), {output.option, OutputPath(output.folder, input, output.extension.c_str())});
  arguments.insert(arguments.end(), request.options.begin(), request.options.end());
  // The copy shares the file's offset: back to its start, or its messages would follow a hole.
  if (ftruncate(errFd, 0) != 0 || lseek(errFd, 0, SEEK_SET) != 0) return kExitMessage;
  const pid_t pid = fork();
  if (pid < 0) return kExitMessage;
  if (pid == 0) {
    dup2(errFd, STDERR_FILENO);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = run(static_cast<int>(arguments.size()), argv.data());
    std::fflush(nullptr);
    std::exit(status);
  }
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0)
    if (errno != EINTR) return kExitMessage;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

// A worker: takes inputs until none is left, and reports each one that failed with its reason.
void Work(const BatchRequest& request, Shared& shared, bool terminal, int (*run)(int argc, char** argv)) {
  char errPath[kTempPathSize];
  FILE* err = CreateTempFile(errPath, ".err");
  for (size_t input; (input = shared.next.fetch_add(1)) < request.inputs.size();) {
    const std::string& path = request.inputs[input];
    const int status = err ? RunInCopy(request, path, fileno(err), run) : kExitMessage;
    if (status == kExitPartly) ++shared.partly;
    if (status != kExitDone && status != kExitPartly) {
      ++shared.failed;
      // The input, then what its rendering said, line by line.
      std::string text = std::string(terminal ? "\r\033[K" : "") + "nuv-cli: " + TerminalText(path) +
                         " failed (exit status " + std::to_string(status) + "):\n";
      const std::string said = err ? ReadFrom(fileno(err)) : "no temporary file for its messages\n";
      for (size_t from = 0, end; from < said.size(); from = end + 1) {
        end = said.find('\n', from);
        if (end == std::string::npos) end = said.size();
        text += "  " + said.substr(from, end - from) + "\n";
      }
      Report(text);
    }
    ++shared.done;
  }
  if (err) {
    std::fclose(err);
    RemoveTempFile(errPath);
  }
}

}  // namespace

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
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  size_t workers = request.jobs > 0 ? static_cast<size_t>(request.jobs)
                   : processors > 0 ? static_cast<size_t>(processors)
                                    : 1;
  workers = std::min(workers, request.inputs.size());
  const bool terminal = isatty(STDERR_FILENO);

  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("nuv-cli: shared memory for the workers");
    return kExitMessage;
  }
  Shared& shared = *new (memory) Shared{};
  // On a terminal the line is brought up to date while the workers run: their ends are waited for
  // as signals, a twentieth of a second at most at a time, so that the last one is seen at once.
  sigset_t childEnds, before;
  sigemptyset(&childEnds);
  sigaddset(&childEnds, SIGCHLD);
  if (terminal) sigprocmask(SIG_BLOCK, &childEnds, &before);
  std::fflush(nullptr);  // nothing buffered is written twice by the copies
  std::vector<pid_t> running;
  for (size_t i = 0; i < workers; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (terminal) sigprocmask(SIG_SETMASK, &before, nullptr);
      Work(request, shared, terminal, run);
      std::fflush(nullptr);
      _exit(0);
    }
    if (pid > 0) running.push_back(pid);
  }
  if (running.empty()) {  // no copy could be made: alone, then
    if (terminal) sigprocmask(SIG_SETMASK, &before, nullptr);
    Work(request, shared, terminal, run);
  }

  size_t shown = static_cast<size_t>(-1);
  const auto progress = [&] {
    const size_t done = shared.done.load(), failed = shared.failed.load();
    if (!terminal || done == shown) return;
    shown = done;
    std::fprintf(stderr, "\r  %s: %zu of %zu done%s", request.command.c_str(), done, request.inputs.size(),
                 failed ? (", " + std::to_string(failed) + " failed").c_str() : "");
    std::fflush(stderr);
  };
  while (!running.empty()) {
    progress();
    int raw = 0;
    const pid_t ended = terminal ? waitpid(-1, &raw, WNOHANG) : waitpid(-1, &raw, 0);
    if (ended > 0) {
      std::erase(running, ended);
    } else if (ended == 0) {
      const timespec twentieth = {0, 50'000'000};  // a terminal's line needs no more updates a second
      sigtimedwait(&childEnds, nullptr, &twentieth);
    } else if (errno != EINTR) {
      break;
    }
  }
  if (terminal) sigprocmask(SIG_SETMASK, &before, nullptr);
  progress();
  if (terminal) std::fputs("\n", stderr);
  // An input no worker finished (a worker that died) counts as failed.
  const size_t failed =
      shared.failed.load() + (request.inputs.size() - std::min(shared.done.load(), request.inputs.size()));
  const size_t partly = shared.partly.load();
  munmap(memory, sizeof(Shared));
  if (failed) std::fprintf(stderr, "nuv-cli: %zu of %zu failed\n", failed, request.inputs.size());
  return failed ? kExitMessage : partly ? kExitPartly : kExitDone;
}
