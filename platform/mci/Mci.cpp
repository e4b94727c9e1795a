// The MCI facade over the sequencer's parts: one owner of them for the run, and the requests and
// settings of Mci.h handed to the part each is about. The parts: the synthesizer with its settings
// and SoundFont (Synthesizer.h), the audio outputs with the kept one (AudioOutputs.h), the
// preparation ahead of the first press (Preparation.h), the WAV export (WavExport.h) and the MIDI
// player, the device itself (MidiPlayer.h).
#include <algorithm>
#include <cctype>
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

void SetSequencerClock(SequencerClock nowMs) { TheSequencer().player.SetClock(nowMs); }

void SetSequencerSpan(const SequencerSpan& span) { TheSequencer().player.SetSpan(span); }

void SetSequencerSpeed(double percent) { TheSequencer().player.SetSpeed(percent); }

double SequencerSpeed() { return TheSequencer().player.Speed(); }

void SetSequencerMutedChannels(unsigned channels) { TheSequencer().player.SetMutedChannels(channels); }

void SetSequencerBeats(const SequencerBeats& beats) { TheSequencer().player.SetBeats(beats); }

void SetSequencerClick(bool on, int volume) { TheSequencer().player.SetClick(on, volume); }

bool SeekSequencer(int tick) {
  TheSequencer().preparation.Finish();
  return TheSequencer().player.Seek(tick);
}

bool PauseSequencer(bool pause) {
  TheSequencer().preparation.Finish();
  return TheSequencer().player.Pause(pause);
}

int SequencerFileError() { return TheSequencer().fileError; }

std::string SequencerAudioFile() { return TheSequencer().outputs.AudioFile(); }

std::vector<std::string> ListAudioDrivers() {
  TheSequencer().preparation.Finish();
  return TheSequencer().synth.AudioDrivers();
}

SequencerFailure GetSequencerFailure(MCIERROR error) {
  TheSequencer().preparation.Finish();
  SequencerFailure failure;
  switch (error) {
    case MCIERR_CANNOT_LOAD_DRIVER: failure.fault = SequencerFault::Library; break;
    case MCIERR_NO_SYNTHESIZER: failure.fault = SequencerFault::Synthesizer; break;
    case MCIERR_NO_SOUNDFONT: failure.fault = SequencerFault::SoundFont; break;
    case MCIERR_NO_AUDIO_OUTPUT: failure.fault = SequencerFault::AudioOutput; break;
    case MCIERR_SEQUENCER_FAILED: failure.fault = SequencerFault::Player; break;
    case MCIERR_FILE_NOT_FOUND: failure.fault = SequencerFault::FileNotRead; break;
    case MCIERR_INVALID_FILE: failure.fault = SequencerFault::InvalidFile; break;
    case MCIERR_FILE_NOT_SAVED: failure.fault = SequencerFault::FileNotSaved; break;
    case MCIERR_DEVICE_OPEN: failure.fault = SequencerFault::DeviceOpen; break;
    case MCIERR_OUTOFRANGE: failure.fault = SequencerFault::Gain; break;
    default: break;
  }
  const Synthesizer& synth = TheSequencer().synth;
  const SequencerFault fault = failure.fault;
  if (fault == SequencerFault::Library || fault == SequencerFault::SoundFont || fault == SequencerFault::AudioOutput ||
      fault == SequencerFault::Gain) {
    failure.device = synth.failedDevice;
    failure.why = synth.fluidError;
    failure.ownWhy = synth.ownWhy;
    failure.besideFile = synth.besideFile;
    failure.besideError = synth.besideError;
  }
  return failure;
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
  return TheSequencer().wav.Render(midiPath, wavPath, AudioFileRequest(), progress, context);
}

MCIERROR RenderAudioFile(const char* midiPath, const char* path, const AudioFileRequest& request, WavProgress progress,
                         void* context) {
  TheSequencer().preparation.Finish();
  if (TheSequencer().player.AnyOpen()) return MCIERR_DEVICE_OPEN;
  return TheSequencer().wav.Render(midiPath, path, request, progress, context);
}

const AudioFormatName* AudioFormatOfExtension(std::string_view extension) {
  for (const AudioFormatName& format : kAudioFormats)
    if (extension.size() == format.extension.size() &&
        std::equal(extension.begin(), extension.end(), format.extension.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return &format;
  return nullptr;
}

const AudioFormatName& AudioFormatOf(AudioFormat format) {
  for (const AudioFormatName& name : kAudioFormats)
    if (name.format == format) return name;
  return kAudioFormats[0];
}

std::string AudioFormatList() {
  std::string list;
  for (const AudioFormatName& format : kAudioFormats)
    list += (list.empty() ? "." : ", .") + std::string(format.extension);
  return list;
}

std::string SequencerSoundFont() { return SoundFontSetting(); }
