// A PulseAudio server of our own, for the tests and the time-to-sound benchmarks: its runtime
// folder where we say, no configuration of the machine read, one null sink, the native protocol on
// a socket in that folder. While it runs, this process's environment points its clients
// (FluidSynth's pulseaudio driver, parec) at it. Also parec recording the sink's monitor.
#pragma once

#include <sys/types.h>

#include <string>

class PulseServer {
 public:
  explicit PulseServer(std::string folder) : m_folder(std::move(folder)) {}
  ~PulseServer() { Stop(); }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool Start();  // false when the server did not come up (no pulseaudio installed?)
  void Stop();   // the server ends and its folder goes with what it held; Start may come again
  // The server stops answering, as a stopped process does: its clients' writes wait once its
  // buffers are full. Resume lets it go on.
  void Pause();
  void Resume();
  static constexpr const char* kSink = "nuv_sink";
  static constexpr int kRate = 44100, kChannels = 2;

 private:
  std::string m_folder;
  pid_t m_pid = -1;
};

// parec recording the null sink's monitor of the running server, raw 16-bit samples at kRate and
// kChannels in fragments of 1 ms, into a pipe: its end to read (closed on exec), and parec's
// process in `pid`; -1 when it could not be started.
int RecordMonitor(pid_t* pid);
