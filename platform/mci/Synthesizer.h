// The synthesizer part of the sequencer: libfluidsynth (and libsndfile beside it) opened once and
// kept, FluidSynth's settings, the synthesizer with its gain and its SoundFont, and where
// FluidSynth's errors go. The library, the synthesizer and the SoundFont stay for the rest of the
// run, so that playing again starts at once.
#pragma once

#include <fluidsynth.h>
#include <sndfile.h>

#include <atomic>
#include <string>
#include <vector>

#include "Mci.h"

// The functions we use, typed by the library's own prototypes and resolved by name.
// clang-format off
#define NUV_FLUID_FUNCTIONS(X) \
  X(fluid_set_log_function) \
  X(new_fluid_settings) \
  X(fluid_settings_setstr) \
  X(fluid_settings_copystr) \
  X(new_fluid_synth) \
  X(fluid_synth_sfload) \
  X(fluid_synth_sfunload) \
  X(new_fluid_defsfloader) \
  X(fluid_sfloader_set_callbacks) \
  X(fluid_synth_add_sfloader) \
  X(fluid_synth_system_reset) \
  X(fluid_synth_set_gen) \
  X(fluid_synth_pin_preset) \
  X(fluid_synth_count_midi_channels) \
  X(new_fluid_audio_driver) \
  X(new_fluid_audio_driver2) \
  X(fluid_synth_process) \
  X(delete_fluid_audio_driver) \
  X(new_fluid_player) \
  X(delete_fluid_player) \
  X(fluid_player_add) \
  X(fluid_player_play) \
  X(fluid_player_get_status) \
  X(fluid_player_get_current_tick) \
  X(fluid_player_get_total_ticks) \
  X(fluid_player_get_midi_tempo) \
  X(fluid_player_stop) \
  X(fluid_player_seek) \
  X(fluid_player_set_tempo) \
  X(fluid_player_set_playback_callback) \
  X(fluid_player_set_tick_callback) \
  X(fluid_synth_handle_midi_event) \
  X(fluid_midi_event_get_type) \
  X(fluid_midi_event_get_channel) \
  X(fluid_synth_all_notes_off) \
  X(fluid_player_add_mem) \
  X(fluid_midi_event_get_key) \
  X(fluid_midi_event_get_velocity) \
  X(fluid_synth_noteon) \
  X(fluid_synth_noteoff) \
  X(fluid_synth_cc) \
  X(fluid_synth_program_change) \
  X(fluid_synth_set_channel_type) \
  X(fluid_synth_write_float) \
  X(fluid_synth_set_gain) \
  X(fluid_synth_get_active_voice_count) \
  X(fluid_settings_getint) \
  X(fluid_settings_setint) \
  X(fluid_settings_getnum) \
  X(fluid_settings_foreach_option) \
  X(fluid_settings_foreach) \
  X(fluid_settings_get_type) \
  X(fluid_default_log_function)
// clang-format on

#define NUV_SOUND_FILE_FUNCTIONS(X) \
  X(sf_open) X(sf_open_fd) X(sf_command) X(sf_set_string) X(sf_writef_float) X(sf_close)

#define NUV_FLUID_POINTER(name) decltype(&::name) name = nullptr;
struct FluidApi {
  NUV_FLUID_FUNCTIONS(NUV_FLUID_POINTER)
};
struct SoundFileApi {
  NUV_SOUND_FILE_FUNCTIONS(NUV_FLUID_POINTER)
};
#undef NUV_FLUID_POINTER

// The environment's setting of this name when it has a value, else nullptr.
const char* Setting(const char* name);
// The environment's setting when it has one, else the user's remembered one; "" for neither.
std::string SettingOrRemembered(const char* name, const char* key);
// The SoundFont the settings name, else the default.
std::string SoundFontSetting();

// Where FluidSynth's errors go on the thread that sets these, when not to the request's fault:
// kept apart (the preparation's, the idle closer's), or an audio driver's thread telling that its
// output no longer takes the sound.
struct FluidErrorRoute {
  static thread_local std::string* kept;
  static thread_local std::atomic<bool>* outputFailed;
};

class Synthesizer {
 public:
  MCIERROR LoadFluidSynth();
  MCIERROR LoadSoundFileLibrary();
  const FluidApi& Fluid() const { return m_fluid; }
  const SoundFileApi& SoundFile() const { return m_soundFile; }

  bool MakeSettings();  // FluidSynth's settings, made once
  fluid_settings_t* Settings() const { return m_settings; }
  std::string CopySetting(const char* name);
  // Sets a FluidSynth setting to `value`, or back to FluidSynth's own choice when there is none.
  bool SetOrOwn(const char* name, const char* value, const std::string& own);
  // FluidSynth's own choices, as its settings hold them when made: the audio driver it found on
  // this machine (the settings' default value is empty), and the name the file driver writes to.
  const std::string& OwnDriver() const { return m_ownDriver; }
  const std::string& OwnAudioFile() const { return m_ownAudioFile; }
  std::vector<std::string> AudioDrivers();

  MCIERROR MakeSynthesizer();
  fluid_synth_t* Synth() const { return m_synth; }
  // The synthesizer with the gain and the SoundFont of the settings; `presets`: those the file to
  // be played chooses (MidiFilePresets), loaded as their part when the SoundFont is not loaded yet;
  // nullptr when they are not known (the whole is loaded).
  MCIERROR StartSynthesizer(const std::vector<int>* presets);
  MCIERROR LoadSoundFont(const std::string& soundFont, const std::vector<int>* presets, bool asPart = false);
  // Only part of the SoundFont is loaded (KeepSoundFontPart), and which one.
  bool PartLoaded() const { return !m_soundFontPart.empty(); }
  const std::string& SoundFontPath() const { return m_soundFontPath; }
  MCIERROR CurrentGain(double* gain);
  // The synthesizer's rate for a rendering that needs another than the settings'; false when this
  // FluidSynth cannot change it.
  bool SetSampleRate(double rate);
  void SetGain(double gain) { m_gain = gain; }
  // Nothing of a piece carries over into the next; called while no driver renders the synthesizer.
  void Silence();

  // What the last failed request was about: the device (a driver's name, a SoundFont's path, a
  // gain as written) and FluidSynth's own last word on it, or ours where it has none.
  std::string failedDevice;
  std::string fluidError;
  SequencerWhy ownWhy = SequencerWhy::Library;
  std::string besideFile;  // SequencerWhy::NoFileBeside's
  int besideError = 0;
  void SayWhy(const char* text) {
    fluidError = text ? text : "";
    ownWhy = SequencerWhy::Library;
  }
  void SayOwnWhy(SequencerWhy why, const std::string& file = "", int error = 0) {
    SayWhy("");
    ownWhy = why;
    besideFile = file;
    besideError = error;
  }
  bool HasWhy() const { return !fluidError.empty() || ownWhy != SequencerWhy::Library; }
  // Set by FluidSynth's error log while a device's audio driver runs (`outputWatched`): it stopped
  // writing (a device gone, a file driver's full disk). The driver's thread sets it; the stop
  // dialog's timer reads it.
  std::atomic<bool> outputWatched{false};
  std::atomic<bool> outputFailed{false};

 private:
  static void KeepFluidError(int level, const char* message, void* data);
  static void LogFluidMessage(int level, const char* message, void* data);
  void* OpenLibrary(const char* name);

  FluidApi m_fluid;
  bool m_fluidLoaded = false;
  // Deprecated by FluidSynth (a device would hear a click), resolved apart: an export changes the
  // rate of a synthesizer no device plays, and changes it back.
  using SetSampleRateFunction = void (*)(fluid_synth_t*, float);
  SetSampleRateFunction m_setSampleRate = nullptr;
  SoundFileApi m_soundFile;
  bool m_soundFileLoaded = false;
  fluid_settings_t* m_settings = nullptr;
  std::string m_ownDriver, m_ownAudioFile;
  fluid_synth_t* m_synth = nullptr;
  std::string m_soundFontPath;
  int m_soundFontId = -1;
  // The presets loaded when only part of the SoundFont is (KeepSoundFontPart); empty for the whole.
  std::vector<int> m_soundFontPart;
  double m_gain = -1;  // the program's own gain; below 0 when it has none
};
