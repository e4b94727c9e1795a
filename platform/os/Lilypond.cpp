// The LilyPond child process: fork, then in the child the folder, both output streams into one
// pipe, and execvp; an exec that fails reports its errno through a second pipe that a successful
// exec closes. The parent reads the messages until the pipe ends or the time limit passes, and then
// kills it. The child stays in our process group, so that Ctrl-C at a terminal ends it with us.
#include "platform/os/Lilypond.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Messages beyond this are cut: LilyPond at its most talkative writes far less.
constexpr size_t kMaxMessages = 1 << 20;

void CloseBoth(int (&fds)[2]) {
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

int LilypondTimeLimit() {
  const char* text = std::getenv("NUV_LILYPOND_TIMEOUT");
  if (text && *text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end == '\0' && value >= 1 && value <= 86400) return static_cast<int>(value);
  }
  return 300;
}

namespace {

// The child's messages from `fd` into run.messages until it closes its end, the time limit passes
// (run.timedOut) or `stop` is set (run.stopped).
void ReadMessages(int fd, int limitSeconds, const std::atomic<bool>* stop, LilypondRun& run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    if (stop && stop->load()) {
      run.stopped = true;
      break;
    }
    const long long slice = stop ? 50 : 60000;
    pollfd in = {fd, POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(left.count() > slice ? slice : left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (run.messages.size() < kMaxMessages) run.messages.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

LilypondRun RunLilypond(const std::vector<std::string>& arguments, const std::string& folder, int limitSeconds,
                        const std::atomic<bool>* stop) {
  LilypondRun run;
  int output[2], report[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    run.startError = errno;
    return run;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    run.startError = errno;
    CloseBoth(output);
    return run;
  }
  std::vector<char*> argv;
  static char name[] = "lilypond";
  argv.push_back(name);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    run.startError = errno;
    CloseBoth(output);
    CloseBoth(report);
    return run;
  }
  if (pid == 0) {
    // The child: only async-signal-safe calls until the exec.
    int error = 0;
    if (chdir(folder.c_str()) != 0 || dup2(output[1], STDOUT_FILENO) < 0 || dup2(output[1], STDERR_FILENO) < 0) {
      error = errno;
    } else {
      const int devNull = open("/dev/null", O_RDONLY);
      if (devNull >= 0) dup2(devNull, STDIN_FILENO);
      execvp(argv[0], argv.data());
      error = errno;
    }
    ssize_t written = write(report[1], &error, sizeof error);
    (void)written;
    _exit(127);
  }
  close(output[1]);
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  run.started = got == 0;  // the exec closed the pipe without a word
  if (!run.started) run.startError = error;

  ReadMessages(output[0], limitSeconds, stop, run);
  close(output[0]);
  if (run.timedOut || run.stopped) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
