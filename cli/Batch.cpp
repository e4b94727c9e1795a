#include "Batch.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
  lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// Writes all of text to stderr in one go where it can.
void Report(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t written = write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    at += static_cast<size_t>(written);
  }
}

// The exit status of a copy as a shell would give it.
int ExitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0); }

// One input done in a copy of this process: its pid, the file its stderr goes to, and where it
// registers the files it must not leave behind.
struct Copy {
  pid_t pid;
  size_t input;
  int err;
  int room;  // in the shared files
};

// Starts a copy of this process that runs the command on one input with its stderr in a file of
// its own (in memory); the copy, its pid -1 when none could be made.
Copy Start(const BatchRequest& request, size_t input, const sigset_t& mask, SharedExitFiles& files,
           int (*run)(int argc, char** argv)) {
  const std::string& path = request.inputs[input];
  std::vector<std::string> arguments = {request.command, path};
  for (const BatchOutput& output : request.outputs)
    arguments.insert(arguments.end(), {output.option, OutputPath(output.folder, path, output.extension.c_str())});
  arguments.insert(arguments.end(), request.options.begin(), request.options.end());
  const int err = memfd_create("nuv-cli messages", MFD_CLOEXEC);
  if (err < 0) return {-1, input, -1, -1};
  const int room = files.TakeRoom();
  const pid_t command = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The copy ends with the command, however that ends (a signal the command alone was sent, even
    // SIGKILL): it is sent SIGTERM then, whose handler removes its partial output (ExitSignals.h).
    // A command that ended before the copy could ask for that has left it to init already.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != command) raise(SIGTERM);
    files.Use(room);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = run(static_cast<int>(arguments.size()), argv.data());
    std::fflush(nullptr);
    std::exit(status);
  }
  if (pid < 0) {
    close(err);
    files.Leave(room);
    return {-1, input, -1, -1};
  }
  return {pid, input, err, room};
}

// Why each input's piece is refused before any copy writes, "" for one that goes on: an output that
// is one of the command's inputs (any of them: each copy checks only its own) or the output of an
// earlier piece, under any name (a symbolic or a hard link too), worded as the command alone words
// an output that is its note file.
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
      if (!IdentifyFile(path, identity)) continue;  // its folder is missing: the copy says so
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

// The report of an input that failed, or that was done with a message: the input, then what its
// command said, line by line.
std::string FailureReport(const std::string& input, int status, const std::string& said, bool terminal) {
  std::string text = std::string(terminal ? "\r\033[K" : "") + "nuv-cli: " + TerminalText(input) +
                     (status == kExitPartly ? " done, with a message" : " failed") + " (exit status " +
                     std::to_string(status) + "):\n";
  for (size_t from = 0, end; from < said.size(); from = end + 1) {
    end = said.find('\n', from);
    if (end == std::string::npos) end = said.size();
    text += "  " + said.substr(from, end - from) + "\n";
  }
  return text;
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
  const std::vector<std::string> refusals = Clashes(request);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const size_t jobs = request.jobs > 0 ? static_cast<size_t>(request.jobs)
                      : processors > 0 ? static_cast<size_t>(processors)
                                       : 1;
  const bool terminal = isatty(STDERR_FILENO);
  // Where each running copy registers its files, for what one killed leaves to be removed.
  SharedExitFiles files(static_cast<int>(std::min(jobs, request.inputs.size())));

  // On a terminal the line is brought up to date while the copies run: their ends are waited for
  // as signals, a twentieth of a second at most at a time, so that each is seen at once.
  sigset_t childEnds, before;
  sigemptyset(&childEnds);
  sigaddset(&childEnds, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnds, &before);
  std::fflush(nullptr);  // nothing buffered is written twice by the copies
  size_t next = 0, done = 0, failed = 0, partly = 0, shown = static_cast<size_t>(-1);
  const auto progress = [&] {
    if (!terminal || done == shown) return;
    shown = done;
    std::fprintf(stderr, "\r  %s: %zu of %zu done%s", request.command.c_str(), done, request.inputs.size(),
                 failed ? (", " + std::to_string(failed) + " failed").c_str() : "");
    std::fflush(stderr);
  };
  // An input's end: what its copy said is read from `err`; without a copy, `said` is what it says.
  const auto finish = [&](const std::string& input, int status, int err, const std::string& said) {
    ++done;
    if (status == kExitDone) return;
    // What was approximated or passed over is told, as the piece alone tells it.
    if (status == kExitPartly)
      ++partly;
    else
      ++failed;
    Report(FailureReport(input, status, err >= 0 ? ReadFrom(err) : said, terminal));
  };
  std::vector<Copy> running;
  while (done < request.inputs.size()) {
    while (running.size() < jobs && next < request.inputs.size()) {
      if (!refusals[next].empty()) {
        finish(request.inputs[next], kExitUsage, -1, refusals[next]);
        ++next;
        continue;
      }
      const Copy copy = Start(request, next++, before, files, run);
      if (copy.pid > 0) {
        running.push_back(copy);
      } else if (running.empty()) {  // none can be made and none runs: this one fails
        finish(request.inputs[copy.input], kExitMessage, -1, "no copy of nuv-cli could be made\n");
      } else {  // again once one of those running has ended
        --next;
        break;
      }
    }
    progress();
    int raw = 0;
    const pid_t ended = terminal ? waitpid(-1, &raw, WNOHANG) : waitpid(-1, &raw, 0);
    if (ended == 0) {
      const timespec twentieth = {0, 50'000'000};  // a terminal's line needs no more updates a second
      sigtimedwait(&childEnds, nullptr, &twentieth);
      continue;
    }
    if (ended < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const auto copy = std::find_if(running.begin(), running.end(), [&](const Copy& c) { return c.pid == ended; });
    if (copy == running.end()) continue;
    // What a copy ended by SIGKILL or a crash had under way (an output's fresh file) goes too.
    files.Leave(copy->room);
    finish(request.inputs[copy->input], ExitStatus(raw), copy->err, "");
    close(copy->err);
    running.erase(copy);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  progress();
  if (terminal) std::fputs("\n", stderr);
  // An input no copy finished counts as failed.
  failed += request.inputs.size() - done;
  if (failed) std::fprintf(stderr, "nuv-cli: %zu of %zu failed\n", failed, request.inputs.size());
  return failed ? kExitMessage : partly ? kExitPartly : kExitDone;
}
