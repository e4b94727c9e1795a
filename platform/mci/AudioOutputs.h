// The audio outputs of the sequencer: FluidSynth's audio drivers as a device starts and ends them,
// and the one kept open, silent, between presses with the thread that closes it once idle. An
// audio driver that takes its sound from our callback (a sound server's, a card's) is kept so
// while its settings stay, until it has been idle a while: a new connection to a sound server
// costs more than a press may take to sound. The "file" driver has no callback: each device starts
// one and ends it, which finishes the WAV file of that playback. That file is written beside the
// one the setting names and takes its name only once whole.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "Mci.h"
#include "Synthesizer.h"
#include "platform/os/SafeOutput.h"

class AudioOutputs;

// An audio driver of the sequencer's. One started on OnAudio (`callback`) gets this as its data:
// its thread renders the synthesizer only while `rendering` is set, under the outputs'
// render mutex, and plays silence otherwise, so that it can stay open between presses.
struct AudioOutput {
  AudioOutputs* outputs = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  bool callback = false;
  bool canRest = false;             // its thread may wait between presses (kRestingDrivers)
  std::string shape;                // the settings it was started with (OutputShape)
  bool rendering = false;           // guarded by the render mutex
  bool resting = false;             // guarded by the render mutex: kept for the next press
  bool ending = false;              // guarded by the render mutex
  std::atomic<bool> failed{false};  // its thread said the device no longer takes the sound
  // The buffers its driver has asked OnAudio for: they stop coming when the device stops taking
  // the sound, its thread waiting in a write (MidiPlayer::Progress watches them).
  std::atomic<long long> taken{0};
  // Its driver is being ended: OnAudio touches nothing of the outputs any more, which may be gone
  // before a thread stuck in a device's write comes back.
  std::atomic<bool> abandoned{false};
  // The file driver's WAV file, written beside the file the setting names, which it replaces when
  // the driver ends (End) with the sound of a piece written whole; abandoned otherwise, so that a
  // press that fails, or a signal, leaves the file that was there as it was.
  SafeOutput file;
};

class AudioOutputs {
 public:
  // `fileError` gets the errno of a file driver's sound that could not be written.
  AudioOutputs(Synthesizer& synth, int& fileError) : m_synth(synth), m_fileError(fileError) {}

  // The device's output: the one kept from the press before while the settings are its own and it
  // still takes the sound, else a new one. 0, or MCIERR_NO_AUDIO_OUTPUT with the fault kept.
  MCIERROR Start(std::unique_ptr<AudioOutput>& output);
  // A driver on OnAudio started ahead of the synthesizer (while it is made ready), into `output`;
  // `why` gets FluidSynth's word when it failed.
  void StartAhead(std::unique_ptr<AudioOutput>& output, std::string* why);
  // The driver of the settings, "" for FluidSynth's own choice; it becomes the request's failed device.
  std::string DriverSetting();
  bool HasKept();

  // The piece starts on `output`: from the next buffer on, OnAudio renders the synthesizer.
  void BeginRendering(AudioOutput* output);
  // The sound stops: the file driver ends (its file kept only if a piece `played` into it and it
  // never failed), an output on OnAudio stops rendering (the buffer under way is finished first).
  void Pause(std::unique_ptr<AudioOutput>& output, bool played);
  // After Pause and the synthesizer's silence: an output that still takes the sound waits for the
  // next press, any other ends.
  void Release(std::unique_ptr<AudioOutput> output);

  void CloseKept();  // the kept output, now, and its closer with it (the program's end)
  void SetIdleClose(int ms);
  SequencerOutputState State();
  bool FileDriver() const { return m_fileDriver; }  // the last output started is the "file" driver's
  const std::string& AudioFile() const { return m_audioFile; }

 private:
  static int OnAudio(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
  bool SetAudioOutput(const std::string& driver);
  std::string OutputShape();
  std::unique_ptr<AudioOutput> StartCallbackOutput();
  bool WriteBesideAudioFile(AudioOutput& output);
  void End(std::unique_ptr<AudioOutput> output);
  void EndCallbackDriver(std::unique_ptr<AudioOutput> output);
  void Keep(std::unique_ptr<AudioOutput> output);
  std::unique_ptr<AudioOutput> TakeKept();
  void CloseWhenIdle();

  Synthesizer& m_synth;
  int& m_fileError;
  bool m_fileDriver = false;  // the open device's driver is "file"
  std::string m_audioFile;    // the file driver's target, as its setting names it

  // Held by OnAudio while it renders the synthesizer, and taken to stop it rendering: the player
  // and the synthesizer's reset may then not race the driver's thread. A resting OnAudio waits on
  // m_renderMoved for a press or its driver's end.
  std::mutex m_renderMutex;
  std::condition_variable m_renderMoved;
  std::atomic<int> m_driversStarted{0};
  // The output kept open, silent, between presses, and the thread that closes it once it has been
  // idle for m_idleClose; all guarded by m_idleMutex.
  std::mutex m_idleMutex;
  std::condition_variable m_idleMoved;
  std::unique_ptr<AudioOutput> m_idle;
  std::chrono::steady_clock::time_point m_idleSince;
  // How long an output stays open after a press, silent, for the next one. Long enough for a user
  // who stops a piece, changes the tempo or an instrument and presses again; not so long that a
  // silent stream keeps the sound server and the card awake (and our thread waking every period)
  // long after the user has stopped listening.
  static constexpr std::chrono::milliseconds kIdleClose{15000};
  std::chrono::milliseconds m_idleClose = kIdleClose;
  std::thread m_closer;
  bool m_closerEnds = false;
};
