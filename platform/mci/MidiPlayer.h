// The MIDI player part of the sequencer: the one "sequencer" device, opened on a MIDI file, played
// through the synthesizer and an audio output, and closed. It follows the player for whoever waits
// on the stop dialog.
#pragma once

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
    std::unique_ptr<AudioOutput> output;
    fluid_player_t* player = nullptr;
    bool played = false;  // the player has been started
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

  Synthesizer& m_synth;
  AudioOutputs& m_outputs;
  Preparation* m_preparation;
  Device m_device;
  MCIDEVICEID m_lastId = 0;
  SequencerClock m_clock = nullptr;
};
