// A PulseAudio server with a null sink, started and stopped by whoever needs one, and parec on
// its monitor.
#include "PulseServer.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

bool PulseServer::Start() {
  if (m_pid > 0) return true;
  mkdir(m_folder.c_str(), 0700);
  const std::string socket = m_folder + "/native";
  const std::string log = m_folder + "/server.log";
  const std::string sinkModule = std::string("module-null-sink sink_name=") + kSink + " rate=" + std::to_string(kRate) +
                                 " channels=" + std::to_string(kChannels);
  const std::string socketModule = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Everything the server keeps goes to its own folder; no configuration of the machine is read.
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", m_folder.c_str(), 1);
    setenv("PULSE_STATE_PATH", m_folder.c_str(), 1);
    setenv("HOME", m_folder.c_str(), 1);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
           "--log-target=stderr", "--log-level=error", "-L", sinkModule.c_str(), "-L", socketModule.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  m_pid = pid;
  // Up once its socket is there (the sink is loaded before it); down if it ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat status;
  while (stat(socket.c_str(), &status) != 0) {
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid || std::chrono::steady_clock::now() > deadline) {
      m_pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  setenv("PULSE_COOKIE", (m_folder + "/.config/pulse/cookie").c_str(), 1);
  return true;
}

void PulseServer::Pause() {
  if (m_pid > 0) kill(m_pid, SIGSTOP);
}

void PulseServer::Resume() {
  if (m_pid > 0) kill(m_pid, SIGCONT);
}

void PulseServer::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  kill(m_pid, SIGCONT);  // a paused server ends too
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
  unsetenv("PULSE_SERVER");
  unsetenv("PULSE_COOKIE");
  // Its folder goes, with the socket, the cookie and the log in folders of their own.
  nftw(
      m_folder.c_str(),
      [](const char* path, const struct stat*, int, FTW*) {
        std::remove(path);
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

int RecordMonitor(pid_t* pid) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return -1;
  *pid = fork();
  if (*pid < 0) {
    close(channel[0]);
    close(channel[1]);
    return -1;
  }
  if (*pid == 0) {
    dup2(channel[1], STDOUT_FILENO);
    const std::string device = std::string(PulseServer::kSink) + ".monitor";
    const std::string rate = "--rate=" + std::to_string(PulseServer::kRate);
    const std::string channels = "--channels=" + std::to_string(PulseServer::kChannels);
    execlp("parec", "parec", "--raw", "--format=s16le", rate.c_str(), channels.c_str(), "--latency-msec=1", "-d",
           device.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(channel[1]);
  return channel[0];
}
