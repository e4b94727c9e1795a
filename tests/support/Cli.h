// nuv-cli run as the built program, by the tests: with arguments, with its output captured, or
// started in the background to be signalled; and a small file system of its own, to fill.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct CliResult {
  int status;  // the exit status; 128 + N when signal N ended it
  std::string out, err;
};

// Runs nuv-cli with these arguments, each one quoted for the shell; `shell` goes before the command
// (an umask, a variable of its environment), `input` is its standard input. Its output is caught
// in the test's own temporary folder, so a test gives nuv-cli another $TMPDIR through `shell`.
CliResult RunCli(const std::vector<std::string>& arguments, const std::string& shell = "",
                 const std::string& input = "/dev/null");
// The same for the program at `program`: a copy of nuv-cli elsewhere, say.
CliResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& shell = "", const std::string& input = "/dev/null");

// nuv-cli started in the background, with these "NAME=value" added to its environment and its output
// in files of its own; Wait() collects it.
class CliProcess {
 public:
  CliProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void Signal(int signal) const;
  CliResult Wait();  // the status as a shell gives it: 128 + N after signal N
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  std::string m_folder, m_out, m_err;
};

// Waits until `done` holds, at most a minute: for a condition, never for a time of its own.
bool WaitFor(const std::function<bool()>& done);

// A tmpfs of `bytes` mounted at a new folder for as long as the object lives; Mounted() is false
// where mounting is not allowed (not root), and the test that needs it skips.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path, long bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return m_mounted; }
  const std::string& Path() const { return m_path; }
  void Fill() const;  // takes every byte left with a file "filler"

 private:
  std::string m_path;
  bool m_mounted = false;
};

// Size of a file, -1 when there is none.
long FileSize(const std::string& path);
