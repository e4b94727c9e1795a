// The "sequencer" device over libfluidsynth. The library is opened with dlopen on the first open
// request that needs it and kept; so are the synthesizer and its SoundFont, so that playing again
// starts at once. Each open starts an audio driver and each close ends it, which stops the sound
// and, for the "file" driver, finishes the WAV file of that playback.
#include <dlfcn.h>
#include <fluidsynth.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Mci.h"

namespace {

constexpr const char* kLibrary = "libfluidsynth.so.3";
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// The functions we use, typed by the library's own prototypes and resolved by name.
#define NUV_FLUID_FUNCTIONS(X)                                                                      \
  X(fluid_set_log_function) X(new_fluid_settings) X(fluid_settings_setstr)                          \
  X(fluid_settings_copystr) X(new_fluid_synth) X(fluid_synth_sfload) X(fluid_synth_sfunload) \
  X(fluid_synth_system_reset) X(new_fluid_audio_driver) X(delete_fluid_audio_driver)                \
  X(new_fluid_player) X(delete_fluid_player) X(fluid_player_add) X(fluid_player_play)               \
  X(fluid_player_get_status) X(fluid_player_get_current_tick) X(fluid_player_get_total_ticks)       \
  X(fluid_player_get_midi_tempo) X(new_fluid_file_renderer) X(delete_fluid_file_renderer)           \
  X(fluid_file_renderer_process_block)

struct FluidApi {
#define NUV_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  NUV_FLUID_FUNCTIONS(NUV_FLUID_POINTER)
#undef NUV_FLUID_POINTER
};

FluidApi s_fluid;
bool s_fluidLoaded = false;
fluid_settings_t* s_settings = nullptr;
// FluidSynth's own choices, as its settings hold them when made: the audio driver it found on this
// machine (the settings' default value is empty), and the name the file driver writes to.
std::string s_ownDriver, s_ownAudioFile;
fluid_synth_t* s_synth = nullptr;
std::string s_soundFontPath;
int s_soundFontId = -1;

std::string s_capturePath;

// The one sequencer; id 0 while it is closed.
struct Device {
  MCIDEVICEID id = 0;
  bool capture = false;
  std::string element;
  int division = 0;  // ticks per quarter note from the file's header, 0 for SMPTE time
  fluid_audio_driver_t* driver = nullptr;
  fluid_player_t* player = nullptr;
};
Device s_device;
MCIDEVICEID s_lastId = 0;

const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

MCIERROR LoadFluidSynth() {
  if (s_fluidLoaded) return 0;
  // Lazy binding: of the library's many functions and its dozens of dependencies only a few are
  // ever called, so binding them all at the first press only delays the sound.
  void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (!library) return MCIERR_CANNOT_LOAD_DRIVER;
  FluidApi api;
#define NUV_FLUID_RESOLVE(name)                                           \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (!api.name) {                                                        \
    dlclose(library);                                                     \
    return MCIERR_CANNOT_LOAD_DRIVER;                                     \
  }
  NUV_FLUID_FUNCTIONS(NUV_FLUID_RESOLVE)
#undef NUV_FLUID_RESOLVE
  s_fluid = api;
  s_fluidLoaded = true;
  // FluidSynth loads a SoundFont's samples on an OpenMP team as large as the machine. The team's
  // threads spin while they wait for their share, which costs far more processor time than the
  // loading itself, and the loading takes longer too; one thread does it sooner. A team size set
  // by the user in the environment is left as it is.
  using SetThreadCount = void (*)(int);
  if (!Setting("OMP_NUM_THREADS"))
    if (const auto setThreads = reinterpret_cast<SetThreadCount>(dlsym(library, "omp_set_num_threads")))
      setThreads(1);
  // FluidSynth's chatter stays out of the terminal; its warnings and errors still go to stderr.
  s_fluid.fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  s_fluid.fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  return 0;
}

std::string CopySetting(const char* name) {
  char value[256] = "";
  s_fluid.fluid_settings_copystr(s_settings, name, value, sizeof value);
  return value;
}

// Sets a FluidSynth setting to `value`, or back to FluidSynth's own choice when there is none.
bool SetOrOwn(const char* name, const char* value, const std::string& own) {
  return s_fluid.fluid_settings_setstr(s_settings, name, value ? value : own.c_str()) == FLUID_OK;
}

// The synthesizer with the SoundFont of the setting, made or loaded only when not there yet. All
// of the SoundFont's samples are loaded at once (FluidSynth's dynamic sample loading would be
// sooner by a few milliseconds, but reads the file again at each preset chosen, and FluidSynth
// crashes when the file has gone meanwhile).
MCIERROR StartSynthesizer() {
  if (!s_settings) {
    if (!(s_settings = s_fluid.new_fluid_settings())) return MCIERR_NO_SYNTHESIZER;
    s_ownDriver = CopySetting("audio.driver");
    s_ownAudioFile = CopySetting("audio.file.name");
    // The player steps by the samples the synthesizer renders, not by a clock of its own: the first
    // note is rendered exactly where it stands in the file, not behind the audio output's buffer,
    // and an export runs as fast as the machine goes.
    s_fluid.fluid_settings_setstr(s_settings, "player.timing-source", "sample");
  }
  if (!s_synth && !(s_synth = s_fluid.new_fluid_synth(s_settings))) return MCIERR_NO_SYNTHESIZER;
  const char* soundFont = Setting("NUV_SOUNDFONT");
  if (!soundFont) soundFont = kDefaultSoundFont;
  if (s_soundFontId >= 0 && s_soundFontPath == soundFont) return 0;
  // Another SoundFont: the new one first, so that the channels never find themselves without one.
  const int id = s_fluid.fluid_synth_sfload(s_synth, soundFont, 1);
  if (id == FLUID_FAILED) return MCIERR_NO_SOUNDFONT;
  if (s_soundFontId >= 0) s_fluid.fluid_synth_sfunload(s_synth, s_soundFontId, 1);
  s_soundFontId = id;
  s_soundFontPath = soundFont;
  return 0;
}

MCIERROR StartAudioDriver() {
  if (!SetOrOwn("audio.driver", Setting("NUV_AUDIO_DRIVER"), s_ownDriver) ||
      !SetOrOwn("audio.file.name", Setting("NUV_AUDIO_FILE"), s_ownAudioFile))
    return MCIERR_NO_AUDIO_OUTPUT;
  // The file driver writes WAV whatever the file's name ends in.
  s_fluid.fluid_settings_setstr(s_settings, "audio.file.type", "wav");
  s_device.driver = s_fluid.new_fluid_audio_driver(s_settings, s_synth);
  return s_device.driver ? 0 : MCIERR_NO_AUDIO_OUTPUT;
}

// Reads the header chunk of a Standard MIDI File: "MThd", length 6, format, tracks, division.
MCIERROR ReadDivision(const char* path, int* division) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return MCIERR_FILE_NOT_FOUND;
  unsigned char header[14];
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got != sizeof header || std::memcmp(header, "MThd\0\0\0\6", 8) != 0) return MCIERR_INVALID_FILE;
  const int value = header[12] << 8 | header[13];
  *division = value & 0x8000 ? 0 : value;
  return 0;
}

MCIERROR CopyFile(const char* from, const char* to) {
  FILE* in = std::fopen(from, "rb");
  if (!in) return MCIERR_FILE_NOT_FOUND;
  FILE* out = std::fopen(to, "wb");
  if (!out) {
    std::fclose(in);
    return MCIERR_FILE_NOT_SAVED;
  }
  bool ok = true;
  char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    if (std::fwrite(buffer, 1, got, out) != got) ok = false;
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  return ok ? 0 : MCIERR_FILE_NOT_SAVED;
}

void StopDevice() {
  if (s_device.driver) s_fluid.delete_fluid_audio_driver(s_device.driver);
  if (s_device.player) s_fluid.delete_fluid_player(s_device.player);
  // Notes still sounding and the file's programs and controllers don't carry over into the next piece.
  if (s_device.driver || s_device.player) s_fluid.fluid_synth_system_reset(s_synth);
  s_device = Device();
}

MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMS* open) {
  constexpr DWORD_PTR kNeeded = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT;
  if (!open || (flags & kNeeded) != kNeeded || !open->lpstrDeviceType || !open->lpstrElementName)
    return MCIERR_MISSING_PARAMETER;
  if (flags & ~kNeeded) return MCIERR_UNSUPPORTED_FUNCTION;
  if (strcasecmp(open->lpstrDeviceType, "sequencer") != 0) return MCIERR_INVALID_DEVICE_NAME;
  if (s_device.id) return MCIERR_DEVICE_OPEN;

  int division = 0;
  if (MCIERROR error = ReadDivision(open->lpstrElementName, &division)) return error;
  s_device.element = open->lpstrElementName;
  s_device.division = division;
  if (!s_capturePath.empty()) {
    s_device.capture = true;
    if (MCIERROR error = CopyFile(open->lpstrElementName, s_capturePath.c_str())) {
      s_device = Device();
      return error;
    }
  } else {
    MCIERROR error = LoadFluidSynth();
    if (!error) error = StartSynthesizer();
    if (!error) error = StartAudioDriver();
    if (error) {
      StopDevice();
      return error;
    }
  }
  if (++s_lastId == 0) ++s_lastId;
  s_device.id = s_lastId;
  open->wDeviceID = s_device.id;
  return 0;
}

MCIERROR Status(DWORD_PTR flags, MCI_STATUS_PARMS* status) {
  if (!status || !(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
  if (flags & ~DWORD_PTR{MCI_STATUS_ITEM}) return MCIERR_UNSUPPORTED_FUNCTION;
  if (status->dwItem != MCI_SEQ_STATUS_PORT) return MCIERR_UNSUPPORTED_FUNCTION;
  status->dwReturn = 0;  // one output: our synthesizer
  return 0;
}

MCIERROR Play(DWORD_PTR flags, MCI_PLAY_PARMS* play) {
  if (flags & ~DWORD_PTR{MCI_NOTIFY}) return MCIERR_UNSUPPORTED_FUNCTION;
  // A notification needs a window to go to. None is sent: no window of the program answers it,
  // and whoever waits for the end asks GetSequencerProgress.
  if ((flags & MCI_NOTIFY) && !play) return MCIERR_MISSING_PARAMETER;
  if (s_device.capture) return 0;
  if (!s_device.player) {
    s_device.player = s_fluid.new_fluid_player(s_synth);
    if (!s_device.player) return MCIERR_SEQUENCER_FAILED;
    if (s_fluid.fluid_player_add(s_device.player, s_device.element.c_str()) != FLUID_OK) {
      s_fluid.delete_fluid_player(s_device.player);
      s_device.player = nullptr;
      return MCIERR_SEQUENCER_FAILED;
    }
  }
  return s_fluid.fluid_player_play(s_device.player) == FLUID_OK ? 0 : MCIERR_SEQUENCER_FAILED;
}

MCIERROR Close(DWORD_PTR flags) {
  if (flags) return MCIERR_UNSUPPORTED_FUNCTION;
  StopDevice();
  return 0;
}

}  // namespace

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param) {
  if (message == MCI_OPEN) return Open(flags, reinterpret_cast<MCI_OPEN_PARMS*>(param));
  if (message != MCI_STATUS && message != MCI_PLAY && message != MCI_CLOSE) return MCIERR_UNRECOGNIZED_COMMAND;
  if (device == 0 || device != s_device.id) return MCIERR_INVALID_DEVICE_ID;
  if (message == MCI_STATUS) return Status(flags, reinterpret_cast<MCI_STATUS_PARMS*>(param));
  if (message == MCI_PLAY) return Play(flags, reinterpret_cast<MCI_PLAY_PARMS*>(param));
  return Close(flags);
}

SequencerProgress GetSequencerProgress() {
  SequencerProgress progress = {false, 0, 0};
  if (!s_device.id || !s_device.player) return progress;
  // The player runs on after the last event while the notes die away; the piece is over at its
  // last event. Before the player has read the file its length is 0.
  const int total = s_fluid.fluid_player_get_total_ticks(s_device.player);
  const int tick = std::min(s_fluid.fluid_player_get_current_tick(s_device.player), total);
  progress.playing = s_fluid.fluid_player_get_status(s_device.player) == FLUID_PLAYER_PLAYING &&
                     (total == 0 || tick < total);
  if (s_device.division > 0) {
    // Our files keep one tempo throughout, so ticks turn into time at the current one.
    long long quarterMicros = s_fluid.fluid_player_get_midi_tempo(s_device.player);
    if (quarterMicros <= 0) quarterMicros = 500000;
    progress.elapsedMs = static_cast<int>(tick * quarterMicros / s_device.division / 1000);
    progress.totalMs = static_cast<int>(total * quarterMicros / s_device.division / 1000);
  }
  return progress;
}

void SetSequencerCapture(const char* path) { s_capturePath = path ? path : ""; }

MCIERROR RenderWavFile(const char* midiPath, const char* wavPath, WavProgress progress, void* context) {
  if (s_device.id) return MCIERR_DEVICE_OPEN;
  int division = 0;
  if (MCIERROR error = ReadDivision(midiPath, &division)) return error;
  if (MCIERROR error = LoadFluidSynth()) return error;
  if (MCIERROR error = StartSynthesizer()) return error;

  // The file renderer writes what the synthesizer plays into the WAV file, as fast as the machine goes.
  s_fluid.fluid_settings_setstr(s_settings, "audio.file.name", wavPath);
  s_fluid.fluid_settings_setstr(s_settings, "audio.file.type", "wav");
  fluid_player_t* player = s_fluid.new_fluid_player(s_synth);
  fluid_file_renderer_t* renderer = player ? s_fluid.new_fluid_file_renderer(s_synth) : nullptr;
  MCIERROR error = 0;
  if (!player || !renderer) {
    error = renderer ? MCIERR_SEQUENCER_FAILED : MCIERR_NO_AUDIO_OUTPUT;
  } else if (s_fluid.fluid_player_add(player, midiPath) != FLUID_OK || s_fluid.fluid_player_play(player) != FLUID_OK) {
    error = MCIERR_SEQUENCER_FAILED;
  } else {
    int block = 0;
    while (s_fluid.fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
      if (s_fluid.fluid_file_renderer_process_block(renderer) != FLUID_OK) {
        error = MCIERR_FILE_NOT_SAVED;
        break;
      }
      if (progress && ++block % 256 == 0 && division > 0) {
        const long long quarterMicros = s_fluid.fluid_player_get_midi_tempo(player);
        const auto ms = [&](int ticks) { return static_cast<int>(ticks * quarterMicros / division / 1000); };
        const int total = s_fluid.fluid_player_get_total_ticks(player);
        progress(ms(std::min(s_fluid.fluid_player_get_current_tick(player), total)), ms(total), context);
      }
    }
  }
  if (renderer) s_fluid.delete_fluid_file_renderer(renderer);
  if (player) s_fluid.delete_fluid_player(player);
  s_fluid.fluid_synth_system_reset(s_synth);
  return error;
}
