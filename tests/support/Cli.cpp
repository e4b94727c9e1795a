#include "Cli.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "NuvTest.h"

extern char** environ;

namespace {

int ShellStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& shell, const std::string& input) {
  return RunProgram(NUV_BINARY_DIR "/nuv-cli", arguments, shell, input);
}

CliResult RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& shell,
                     const std::string& input) {
  TempDir dir;
  std::string command = shell + " '" + program + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " <'" + input + "' >'" + dir.Path() + "/out' 2>'" + dir.Path() + "/err'";
  const int raw = std::system(command.c_str());
  return {ShellStatus(raw), ReadFileBytes(dir.Path() + "/out"), ReadFileBytes(dir.Path() + "/err")};
}

CliProcess::CliProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  const char* base = std::getenv("TMPDIR");
  m_folder = std::string(base && *base ? base : "/tmp") + "/nuv-cli-XXXXXX";
  if (!mkdtemp(m_folder.data())) ADD_FAILURE() << "cannot make a temporary folder";
  m_out = m_folder + "/out";
  m_err = m_folder + "/err";
  std::vector<std::string> all = {NUV_BINARY_DIR "/nuv-cli"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment;
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  for (char** variable = environ; *variable; ++variable) envp.push_back(*variable);  // the first one counts
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

CliProcess::~CliProcess() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  std::remove(m_out.c_str());
  std::remove(m_err.c_str());
  rmdir(m_folder.c_str());
}

void CliProcess::Signal(int signal) const {
  if (m_pid > 0) kill(m_pid, signal);
}

CliResult CliProcess::Wait() {
  int raw = 0;
  if (m_pid <= 0 || waitpid(m_pid, &raw, 0) != m_pid) return {-1, "", ""};
  m_pid = -1;
  return {ShellStatus(raw), ReadFileBytes(m_out), ReadFileBytes(m_err)};
}

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

SmallDisk::SmallDisk(const std::string& path, long bytes) : m_path(path) {
  mkdir(m_path.c_str(), 0777);
  const std::string options = "size=" + std::to_string(bytes);
  m_mounted = mount("nuv-test", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (m_mounted) umount2(m_path.c_str(), MNT_DETACH);
  rmdir(m_path.c_str());
}

void SmallDisk::Fill() const {
  FILE* filler = std::fopen((m_path + "/filler").c_str(), "wb");
  if (!filler) return;
  const char block[4096] = {};
  while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {
  }
  std::fclose(filler);
  // What the last block left: a page of a tmpfs may still be half free.
  filler = std::fopen((m_path + "/filler2").c_str(), "wb");
  if (!filler) return;
  while (std::fwrite(block, 1, 1, filler) == 1 && std::fflush(filler) == 0) {
  }
  std::fclose(filler);
}

long FileSize(const std::string& path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}
