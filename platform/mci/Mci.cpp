// The MCI facade over the sequencer's parts: one owner of them for the run, and the requests and
// settings of Mci.h handed to the part each is about. The parts: the synthesizer with its settings
// and SoundFont (Synthesizer.h), the audio outputs with the kept one (AudioOutputs.h), the
// preparation ahead of the first press (Preparation.h), the WAV export (WavExport.h) and the MIDI
// player, the device itself (MidiPlayer.h).
#include <cstdio>
#include <string>
#include <vector>

#include "AudioOutputs.h"
#include "Mci.h"
#include "MidiPlayer.h"
#include "Preparation.h"
#include "Synthesizer.h"
#include "WavExport.h"

namespace {

// The sequencer's parts, made at the first request and kept for the run.
struct Sequencer {
  Sequencer() = default;
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;
  ~Sequencer() {
    preparation.Finish();
    outputs.CloseKept();
  }

  int fileError = 0;  // errno of the last file that could not be written
  Synthesizer synth;
  AudioOutputs outputs{synth, fileError};
  Preparation preparation{synth};
  MidiPlayer player{synth, outputs, &preparation};
  WavExport wav{synth, fileError};
};

Sequencer& TheSequencer() {
  static Sequencer sequencer;
  return sequencer;
}

}  // namespace

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param) {
  MidiPlayer& player = TheSequencer().player;
  // An open waits for the preparation itself, once it has started what need not wait.
  if (message != MCI_OPEN) TheSequencer().preparation.Finish();
  if (message == MCI_OPEN) return player.Open(flags, reinterpret_cast<MCI_OPEN_PARMS*>(param));
  if (message != MCI_STATUS && message != MCI_PLAY && message != MCI_CLOSE) return MCIERR_UNRECOGNIZED_COMMAND;
  if (!player.IsOpen(device)) return MCIERR_INVALID_DEVICE_ID;
  if (message == MCI_STATUS) return player.Status(flags, reinterpret_cast<MCI_STATUS_PARMS*>(param));
  if (message == MCI_PLAY) return player.Play(flags, reinterpret_cast<MCI_PLAY_PARMS*>(param));
  return player.Close(flags);
}

SequencerProgress GetSequencerProgress() { return TheSequencer().player.Progress(); }

int SequencerFileError() { return TheSequencer().fileError; }

std::string SequencerAudioFile() { return TheSequencer().outputs.AudioFile(); }

std::vector<std::string> ListAudioDrivers() {
  TheSequencer().preparation.Finish();
  return TheSequencer().synth.AudioDrivers();
}

BOOL mciGetErrorString(MCIERROR error, char* text, UINT size) {
  TheSequencer().preparation.Finish();
  if (!text || size == 0) return FALSE;
  const char* what = nullptr;
  switch (error) {
    case MCIERR_CANNOT_LOAD_DRIVER: what = "FluidSynth kitapligi yüklenemedi"; break;
    case MCIERR_NO_SYNTHESIZER: what = "FluidSynth sentezleyici kuramadi"; break;
    case MCIERR_NO_SOUNDFONT: what = "SoundFont yüklenemedi"; break;
    case MCIERR_NO_AUDIO_OUTPUT: what = "Ses cikisi acilamadi"; break;
    case MCIERR_SEQUENCER_FAILED: what = "MIDI dosyasi calinamadi"; break;
    case MCIERR_FILE_NOT_FOUND: what = "MIDI dosyasi okunamadi"; break;
    case MCIERR_INVALID_FILE: what = "MIDI dosyasi bozuk"; break;
    case MCIERR_FILE_NOT_SAVED: what = "Dosya yazilamadi"; break;
    case MCIERR_DEVICE_OPEN: what = "MIDI aygiti zaten acik"; break;
    case MCIERR_OUTOFRANGE: what = "NUV_GAIN 0 ile 10 arasinda bir sayi degil"; break;
    default: what = "MCI hatasi"; break;
  }
  const Synthesizer& synth = TheSequencer().synth;
  std::string message = what;
  const bool aboutDevice = error == MCIERR_CANNOT_LOAD_DRIVER || error == MCIERR_NO_SOUNDFONT ||
                           error == MCIERR_NO_AUDIO_OUTPUT || error == MCIERR_OUTOFRANGE;
  if (aboutDevice && !synth.failedDevice.empty()) message += ": \"" + synth.failedDevice + "\"";
  if (aboutDevice && !synth.fluidError.empty()) message += " (" + synth.fluidError + ")";
  std::snprintf(text, size, "%s", message.c_str());
  return TRUE;
}

void SetSequencerGain(double gain) { TheSequencer().synth.SetGain(gain); }

void PrepareSequencer() { TheSequencer().preparation.Begin(); }

void WaitForSequencerPreparation() { TheSequencer().preparation.Finish(); }

void CloseSequencerOutput() { TheSequencer().outputs.CloseKept(); }

void SetSequencerIdleClose(int ms) { TheSequencer().outputs.SetIdleClose(ms); }

SequencerOutputState GetSequencerOutputState() { return TheSequencer().outputs.State(); }

MCIERROR RenderWavFile(const char* midiPath, const char* wavPath, WavProgress progress, void* context) {
  TheSequencer().preparation.Finish();
  if (TheSequencer().player.AnyOpen()) return MCIERR_DEVICE_OPEN;
  return TheSequencer().wav.Render(midiPath, wavPath, progress, context);
}
