// The MIDI player part of the sequencer: the one "sequencer" device, opened on a MIDI file, played
// through the synthesizer and an audio output, and closed. It follows the player for whoever waits
// on the stop dialog.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AudioOutputs.h"
#include "Mci.h"
#include "MidiEvents.h"
#include "Synthesizer.h"

class Preparation;

class MidiPlayer {
 public:
  // `preparation`, when there is one, is waited for and told of a press made while it runs.
  MidiPlayer(Synthesizer& synth, AudioOutputs& outputs, Preparation* preparation)
      : m_synth(synth), m_outputs(outputs), m_preparation(preparation) {}

  MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMS* open);
  MCIERROR Status(DWORD_PTR flags, MCI_STATUS_PARMS* status);
  MCIERROR Play(DWORD_PTR flags, MCI_PLAY_PARMS* play);
  MCIERROR Close(DWORD_PTR flags);
  bool IsOpen(MCIDEVICEID device) const { return device != 0 && device == m_device.id; }
  bool AnyOpen() const { return m_device.id != 0; }
  SequencerProgress Progress();
  void SetClock(SequencerClock nowMs) { m_clock = nowMs; }

  // The practice player's controls (Mci.h): kept for the run, the span until the device closes.
  void SetSpan(const SequencerSpan& span);
  void SetSpeed(double percent);
  double Speed() const { return m_speed.load(); }
  void SetMutedChannels(unsigned channels);
  void SetBeats(const SequencerBeats& beats) { m_beats = beats; }
  void SetClick(bool on, int volume);
  bool Seek(int tick);
  bool Pause(bool pause);

 private:
  // The device while it is open; id 0 while it is closed.
  struct Device {
    MCIDEVICEID id = 0;
    std::string element;
    int division = 0;             // ticks per quarter note from the file's header, 0 for SMPTE time
    long long quarterMicros = 0;  // the tempo it opens with, 0 when it opens with none
    // Its tempo map, which the time shown follows, and the tick of its last event.
    std::vector<TempoChange> tempos;
    long long lastTick = 0;
    std::string data;  // its bytes, when they could be read
    bool read = false;
    std::unique_ptr<AudioOutput> output;
    fluid_player_t* player = nullptr;
    bool played = false;        // the player has been started
    bool outputAtPlay = false;  // the file driver, started by the play request
    // The watch on its output: the buffers taken at the last look that saw them move, and when.
    long long watchedTaken = -1;
    long long watchedSince = 0;
    bool stuck = false;
  };

  MCIERROR StartSound();
  MCIERROR MakePlayer();
  void Stop();
  bool WatchOutput();
  long long NowMs() const;
  // On the synthesizer's thread: each tick the player reaches, and each event it would send.
  static int OnTick(void* data, int tick);
  static int OnEvent(void* data, fluid_midi_event_t* event);
  void ApplySpeed(double percent);
  void SetUpClick();
  // The player's ticks, in the bytes it plays, for the file's, and the file's for the player's.
  int PlayedTick(int fileTick) const;
  int FileTick(int playedTick) const;
  // Where a pass of the span starts: its count-in, when it has one.
  int PassStart() const;
  // A note of the additions' channels, sent on where it sounds; FLUID_OK.
  int SendAdded(fluid_midi_event_t* event, int channel);

  Synthesizer& m_synth;
  AudioOutputs& m_outputs;
  Preparation* m_preparation;
  Device m_device;
  MCIDEVICEID m_lastId = 0;
  SequencerClock m_clock = nullptr;

  // Read by the synthesizer's thread as it plays, set by the requests: atomics, so that neither
  // holds a lock the other may wait on while the synthesizer holds its own.
  std::atomic<int> m_fromTick{0}, m_toTick{-1}, m_passes{1}, m_speedStep{0};
  std::atomic<int> m_pass{0};
  std::atomic<bool> m_ended{false};    // the span's last pass is over
  std::atomic<bool> m_jumping{false};  // back to the span's start, asked for at its end
  std::atomic<bool> m_paused{false};
  std::atomic<double> m_speed{100};
  std::atomic<unsigned> m_muted{0};
  // The beats for the next play request; the count-in the player plays, in its ticks.
  SequencerBeats m_beats;
  std::atomic<int> m_countInAt{0}, m_countInTicks{0};
  std::atomic<bool> m_click{false};
  std::atomic<int> m_clickVolume{kDefaultClickVolume};
};
