// Hostile note files at full size: each input of tests/support/HostileInput.h (a header line of 16
// MB, a note line of 65,531 bar lines or grace marks, repeats nested 32,000 deep, a segno at every
// bar, the largest key count, NUL bytes, bytes that are no UTF-8, a pipe, a folder) through
// `nuv-cli info` and `nuv-cli render -o`, each in a process of its own: its exit status, its time
// and its peak memory. The tests run the same inputs small (tests/hostile_test.cpp). Exits 1 when a
// run was ended by a signal (a crash, or the kill after a minute).
//
//   nuv_bench_hostile [--small] [--cli PATH]
//       (--small: at the tests' sizes; --cli: another nuv-cli, the sanitizers' build's say)
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/HostileInput.h"

extern char** environ;

namespace {

struct Run {
  int status = -1;  // as a shell gives it: 128 + N after signal N
  double seconds = 0;
  long peakKiB = 0;
};

// The nuv-cli at `program` with these arguments, its output thrown away, killed after a minute.
Run RunCli(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Its end is waited for as a signal, for a minute at most.
  sigset_t childEnds, before;
  sigemptyset(&childEnds);
  sigaddset(&childEnds, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnds, &before);
  // The child starts in this process's memory and keeps its peak past the exec: the peak is brought
  // down to what this process holds now (the floor, printed first), not the input it made before.
  malloc_trim(0);
  if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", clear);
    std::fclose(clear);
  }
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    const timespec minute = {60, 0};
    int raw = 0;
    rusage usage = {};
    pid_t ended = 0;
    while ((ended = wait4(child, &raw, WNOHANG, &usage)) == 0)
      if (sigtimedwait(&childEnds, nullptr, &minute) < 0 && errno == EAGAIN) kill(child, SIGKILL);
    if (ended == child) {
      run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      run.peakKiB = usage.ru_maxrss;
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  bool small = false;
  std::string program = NUV_CLI_PATH;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      small = true;
    } else if (std::strcmp(argv[i], "--cli") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else {
      std::fputs("usage: nuv_bench_hostile [--small] [--cli PATH]\n", stderr);
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);  // a pipe's writer whose reader went: the writer ends, not this program
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/nuv-bench-hostile-XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::perror("nuv_bench_hostile: no temporary folder");
    return 1;
  }
  const auto print = [](const char* name, const char* command, long bytes, const Run& run) {
    std::printf("%-58s %-7s %9ld %6d %8.3f %9.1f\n", name, command, bytes, run.status, run.seconds,
                static_cast<double>(run.peakKiB) / 1024.0);
    std::fflush(stdout);
  };
  std::printf("%-58s %-7s %9s %6s %8s %9s\n", "input", "command", "bytes", "status", "seconds", "peak MiB");
  print("(the floor: nuv-cli --version)", "", 0, RunCli(program, {"--version"}));
  bool faulty = false;
  for (const HostileInput& input : HostileInputs()) {
    const size_t size = small ? input.small : input.full;
    const long bytes = input.bytes ? static_cast<long>(input.bytes(size).size()) : 0;
    for (const char* command : {"info", "render"}) {
      const std::string out = folder + "/out.mid";
      std::vector<std::string> arguments = {command};
      const HostileFile file(input, size, folder);
      if (!file.Made()) {
        std::fprintf(stderr, "nuv_bench_hostile: %s could not be made\n", input.name);
        return 1;
      }
      arguments.push_back(file.Path());
      if (std::strcmp(command, "render") == 0) arguments.insert(arguments.end(), {"-o", out});
      const Run run = RunCli(program, arguments);
      std::remove(out.c_str());
      print(input.name, command, bytes, run);
      if (run.status < 0 || run.status >= 128) faulty = true;
    }
  }
  rmdir(folder.c_str());
  if (faulty) std::puts("nuv_bench_hostile: a run crashed, was killed or could not be started");
  return faulty ? 1 : 0;
}
