// The "sequencer" device over libfluidsynth. The library is opened with dlopen on the first open
// request that needs it and kept; so are the synthesizer and its SoundFont, so that playing again
// starts at once. Each open starts an audio driver and each close ends it, which stops the sound
// and, for the "file" driver, finishes the WAV file of that playback.
#include <dlfcn.h>
#include <locale.h>
#include <fluidsynth.h>
#include <strings.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Mci.h"
#include "platform/Settings.h"

namespace {

constexpr const char* kLibrary = "libfluidsynth.so.3";
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
// After the last note-off a WAV rendering waits for the voices to end, at most kReleaseMs, then
// fades out over kFadeMs: the WAV ends within 1.5 s of its last note, the player's steps included.
constexpr int kReleaseMs = 1000;
constexpr int kFadeMs = 450;
constexpr int kPercussionChannel = 9;  // General MIDI's channel 10

// The functions we use, typed by the library's own prototypes and resolved by name.
#define NUV_FLUID_FUNCTIONS(X)                                                                      \
  X(fluid_set_log_function) X(new_fluid_settings) X(fluid_settings_setstr)                          \
  X(fluid_settings_copystr) X(new_fluid_synth) X(fluid_synth_sfload) X(fluid_synth_sfunload) \
  X(fluid_synth_system_reset) X(new_fluid_audio_driver) X(delete_fluid_audio_driver)                \
  X(new_fluid_player) X(delete_fluid_player) X(fluid_player_add) X(fluid_player_play)               \
  X(fluid_player_get_status) X(fluid_player_get_current_tick) X(fluid_player_get_total_ticks)       \
  X(fluid_player_get_midi_tempo) X(new_fluid_file_renderer) X(delete_fluid_file_renderer)           \
  X(fluid_file_renderer_process_block) X(fluid_synth_set_gain) X(fluid_synth_get_active_voice_count)  \
  X(fluid_settings_getint) X(fluid_settings_getnum) X(fluid_settings_foreach_option) X(fluid_default_log_function)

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
int s_fileError = 0;  // errno of the last file that could not be written

// Set by FluidSynth's error log while a device plays: its audio driver stopped writing (a device
// gone, a file driver's full disk). The driver's thread sets it; the stop dialog's timer reads it.
std::atomic<bool> s_outputWatched{false};  // an audio driver of a device runs
std::atomic<bool> s_outputFailed{false};
bool s_fileDriver = false;  // the open device's driver is "file"
double s_gain = -1;  // the program's own gain; below 0 when it has none

// What the last failed request was about, for its error text: the device (a driver's name, a
// SoundFont's path, a file) and FluidSynth's own last word on it.
std::string s_failedDevice, s_fluidError;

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

// FluidSynth's errors still go to stderr. One while a device plays comes from its audio driver's
// thread and says the output failed; one in a request is kept to say why the request failed.
void KeepFluidError(int level, const char* message, void* data) {
  if (s_outputWatched.load())
    s_outputFailed.store(true);
  else
    s_fluidError = message ? message : "";
  s_fluid.fluid_default_log_function(level, message, data);
}

MCIERROR LoadFluidSynth() {
  if (s_fluidLoaded) return 0;
  // Lazy binding: of the library's many functions and its dozens of dependencies only a few are
  // ever called, so binding them all at the first press only delays the sound.
  void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    s_failedDevice = kLibrary;
    s_fluidError = why ? why : "";
    return MCIERR_CANNOT_LOAD_DRIVER;
  }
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
  // An error while a device plays is what a failing audio output says, and all it says: the
  // drivers stop writing and tell nobody else.
  s_fluid.fluid_set_log_function(FLUID_ERR, KeepFluidError, nullptr);
  s_fluid.fluid_set_log_function(FLUID_PANIC, KeepFluidError, nullptr);
  return 0;
}

// The environment's setting when it has one, else the user's remembered one; "" for neither.
std::string SettingOrRemembered(const char* name, const char* key) {
  if (const char* value = Setting(name)) return value;
  return CurrentSettings().Value(key);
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

// FluidSynth's settings, made once; its own choices are noted as it makes them.
bool MakeSettings() {
  if (s_settings) return true;
  if (!(s_settings = s_fluid.new_fluid_settings())) return false;
  s_ownDriver = CopySetting("audio.driver");
  s_ownAudioFile = CopySetting("audio.file.name");
  // The player steps by the samples the synthesizer renders, not by a clock of its own: the first
  // note is rendered exactly where it stands in the file, not behind the audio output's buffer,
  // and an export runs as fast as the machine goes.
  s_fluid.fluid_settings_setstr(s_settings, "player.timing-source", "sample");
  return true;
}

// The gain of the program's own, else that of NUV_GAIN, else the default. A NUV_GAIN that is no gain
// fails the open: a typing error must not play at a level nobody asked for.
MCIERROR CurrentGain(double* gain) {
  if (s_gain >= 0) {
    *gain = s_gain;
  } else if (const char* setting = Setting("NUV_GAIN")) {
    if (!ParseGain(setting, gain)) {
      s_failedDevice = setting;
      s_fluidError.clear();
      return MCIERR_OUTOFRANGE;
    }
  } else {
    *gain = kDefaultGain;
  }
  return 0;
}

// The synthesizer with the SoundFont of the setting, made or loaded only when not there yet. All
// of the SoundFont's samples are loaded at once (FluidSynth's dynamic sample loading would be
// sooner by a few milliseconds, but reads the file again at each preset chosen, and FluidSynth
// crashes when the file has gone meanwhile).
MCIERROR StartSynthesizer() {
  if (!MakeSettings()) return MCIERR_NO_SYNTHESIZER;
  if (!s_synth && !(s_synth = s_fluid.new_fluid_synth(s_settings))) return MCIERR_NO_SYNTHESIZER;
  double gain = kDefaultGain;
  if (MCIERROR error = CurrentGain(&gain)) return error;
  s_fluid.fluid_synth_set_gain(s_synth, static_cast<float>(gain));
  std::string soundFont = SettingOrRemembered("NUV_SOUNDFONT", kSoundFontSetting);
  if (soundFont.empty()) soundFont = kDefaultSoundFont;
  if (s_soundFontId >= 0 && s_soundFontPath == soundFont) return 0;
  // Another SoundFont: the new one first, so that the channels never find themselves without one.
  s_fluidError.clear();
  const int id = s_fluid.fluid_synth_sfload(s_synth, soundFont.c_str(), 1);
  if (id == FLUID_FAILED) {
    s_failedDevice = soundFont;
    return MCIERR_NO_SOUNDFONT;
  }
  if (s_soundFontId >= 0) s_fluid.fluid_synth_sfunload(s_synth, s_soundFontId, 1);
  s_soundFontId = id;
  s_soundFontPath = soundFont;
  return 0;
}

MCIERROR StartAudioDriver() {
  const std::string driver = SettingOrRemembered("NUV_AUDIO_DRIVER", kAudioDriverSetting);
  s_failedDevice = driver.empty() ? s_ownDriver : driver;
  s_fluidError.clear();
  if (!SetOrOwn("audio.driver", driver.empty() ? nullptr : driver.c_str(), s_ownDriver) ||
      !SetOrOwn("audio.file.name", Setting("NUV_AUDIO_FILE"), s_ownAudioFile)) {
    if (s_fluidError.empty()) s_fluidError = "FluidSynth has no such audio driver";
    return MCIERR_NO_AUDIO_OUTPUT;
  }
  // The file driver writes WAV whatever the file's name ends in.
  s_fluid.fluid_settings_setstr(s_settings, "audio.file.type", "wav");
  s_fileDriver = CopySetting("audio.driver") == "file";
  s_outputFailed.store(false);
  s_device.driver = s_fluid.new_fluid_audio_driver(s_settings, s_synth);
  s_outputWatched.store(s_device.driver != nullptr);
  return s_device.driver ? 0 : MCIERR_NO_AUDIO_OUTPUT;
}

void AddDriver(void* data, const char*, const char* option) {
  auto* drivers = static_cast<std::vector<std::string>*>(data);
  if (option && *option && std::find(drivers->begin(), drivers->end(), option) == drivers->end())
    drivers->push_back(option);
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

// Reads a variable-length quantity at data[*pos]; false when the data ends inside it.
bool ReadQuantity(const std::string& data, size_t* pos, unsigned* value) {
  *value = 0;
  for (int i = 0; i < 4 && *pos < data.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(data[(*pos)++]);
    *value = *value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// The tick of the last sound of a Standard MIDI File: the latest note-off (or note-on of velocity 0)
// of a key that was on, or the latest stroke on the percussion channel, whose sound is its strike
// dying away however long its note is written. A note-off of a key that is not sounding, as a rest
// is written, is not counted. 0 when the file holds no note; -1 when it cannot be read or walked.
long long LastSoundTick(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  std::string data;
  char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, got);
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (failed || data.size() < 14) return -1;

  const auto word = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(data[at])) << 24 |
           static_cast<unsigned char>(data[at + 1]) << 16 | static_cast<unsigned char>(data[at + 2]) << 8 |
           static_cast<unsigned char>(data[at + 3]);
  };
  long long last = 0;
  for (size_t chunk = 14; chunk + 8 <= data.size();) {
    const size_t end = chunk + 8 + word(chunk + 4);
    if (end > data.size()) return -1;
    if (data.compare(chunk, 4, "MTrk") == 0) {
      int sounding[16][128] = {};
      long long tick = 0;
      unsigned char status = 0;
      for (size_t pos = chunk + 8; pos < end;) {
        unsigned delta = 0;
        if (!ReadQuantity(data, &pos, &delta) || pos >= end) return -1;
        tick += delta;
        unsigned char byte = static_cast<unsigned char>(data[pos]);
        if (byte & 0x80) {
          ++pos;
          if (byte < 0xF0) status = byte;  // channel messages set the running status
        } else {
          byte = status;  // running status: the data byte was read as the first
        }
        unsigned length = 0;
        if (byte == 0xFF || byte == 0xF0 || byte == 0xF7) {
          if (byte == 0xFF) ++pos;  // the meta event's type
          if (!ReadQuantity(data, &pos, &length)) return -1;
          pos += length;
          continue;
        }
        if (byte < 0x80) return -1;  // data with no status before it
        const int kind = byte & 0xF0, channel = byte & 0x0F;
        const size_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (pos + size > end) return -1;
        const int key = static_cast<unsigned char>(data[pos]) & 0x7F;
        const int velocity = size > 1 ? static_cast<unsigned char>(data[pos + 1]) : 0;
        pos += size;
        if (kind == 0x90 && velocity > 0 && channel == kPercussionChannel) {
          last = std::max(last, tick);
        } else if (kind == 0x90 && velocity > 0) {
          ++sounding[channel][key];
        } else if ((kind == 0x80 || kind == 0x90) && sounding[channel][key] > 0) {
          --sounding[channel][key];
          last = std::max(last, tick);
        }
      }
    }
    chunk = end;
  }
  return last;
}

MCIERROR CopyFile(const char* from, const char* to) {
  FILE* in = std::fopen(from, "rb");
  if (!in) return MCIERR_FILE_NOT_FOUND;
  FILE* out = std::fopen(to, "wb");
  if (!out) {
    s_fileError = errno;
    std::fclose(in);
    return MCIERR_FILE_NOT_SAVED;
  }
  bool ok = true;
  char buffer[8192];
  size_t got;
  // The first error is the one that says why; what fails after it follows from it.
  const auto failed = [&ok] {
    if (ok) s_fileError = errno ? errno : EIO;
    ok = false;
  };
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    if (std::fwrite(buffer, 1, got, out) != got) failed();
  if (std::ferror(in)) failed();
  std::fclose(in);
  if (std::fflush(out) != 0) failed();
  if (std::fclose(out) != 0) failed();
  return ok ? 0 : MCIERR_FILE_NOT_SAVED;
}

void StopDevice() {
  s_outputWatched.store(false);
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
  SequencerProgress progress = {false, 0, 0, 0, 0};
  if (!s_device.id || !s_device.player) return progress;
  if (s_outputFailed.load()) progress.failure = s_fileDriver ? OutputFailure::File : OutputFailure::Device;
  // The player runs on after the last event while the notes die away; the piece is over at its
  // last event. Before the player has read the file its length is 0.
  const int total = s_fluid.fluid_player_get_total_ticks(s_device.player);
  const int tick = std::min(s_fluid.fluid_player_get_current_tick(s_device.player), total);
  progress.playing = s_fluid.fluid_player_get_status(s_device.player) == FLUID_PLAYER_PLAYING &&
                     (total == 0 || tick < total);
  progress.tick = std::max(tick, 0);
  progress.totalTicks = total;
  if (s_device.division > 0) {
    // Our files keep one tempo throughout, so ticks turn into time at the current one.
    long long quarterMicros = s_fluid.fluid_player_get_midi_tempo(s_device.player);
    if (quarterMicros <= 0) quarterMicros = 500000;
    progress.elapsedMs = static_cast<int>(tick * quarterMicros / s_device.division / 1000);
    progress.totalMs = static_cast<int>(total * quarterMicros / s_device.division / 1000);
  }
  return progress;
}

void SetSequencerCapture(const char* path) {
  s_capturePath = path ? path : "";
  if (!s_capturePath.empty()) s_fileError = 0;
}

int SequencerFileError() { return s_fileError; }

namespace {

unsigned ReadLittleEndian32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned>(bytes[3]) << 24;
}

// Whether a closed WAV file holds all it says: the RIFF size is the file's, and the data chunk
// ends within it. A writer that ran out of room may have closed with a header written beforehand.
bool WavFileIsWhole(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  struct stat info = {};
  unsigned char header[12];
  bool whole = fstat(fileno(file), &info) == 0 && std::fread(header, 1, sizeof header, file) == sizeof header &&
               std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0 &&
               ReadLittleEndian32(header + 4) + 8ull == static_cast<unsigned long long>(info.st_size);
  bool data = false;
  unsigned long long at = sizeof header;
  unsigned char chunk[8];
  while (whole && !data && std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
    const unsigned long long size = ReadLittleEndian32(chunk + 4);
    at += sizeof chunk;
    data = std::memcmp(chunk, "data", 4) == 0;
    whole = at + size <= static_cast<unsigned long long>(info.st_size);
    at += size + (size & 1);
    if (!data && std::fseek(file, static_cast<long>(at), SEEK_SET) != 0) whole = false;
  }
  std::fclose(file);
  return whole && data;
}

}  // namespace

std::vector<std::string> ListAudioDrivers() {
  std::vector<std::string> drivers;
  if (LoadFluidSynth() != 0) return drivers;
  if (!MakeSettings()) return drivers;
  if (!s_ownDriver.empty()) drivers.push_back(s_ownDriver);
  s_fluid.fluid_settings_foreach_option(s_settings, "audio.driver", &drivers, AddDriver);
  return drivers;
}

BOOL mciGetErrorString(MCIERROR error, char* text, UINT size) {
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
  std::string message = what;
  const bool aboutDevice = error == MCIERR_CANNOT_LOAD_DRIVER || error == MCIERR_NO_SOUNDFONT ||
                           error == MCIERR_NO_AUDIO_OUTPUT || error == MCIERR_OUTOFRANGE;
  if (aboutDevice && !s_failedDevice.empty()) message += ": \"" + s_failedDevice + "\"";
  if (aboutDevice && !s_fluidError.empty()) message += " (" + s_fluidError + ")";
  std::snprintf(text, size, "%s", message.c_str());
  return TRUE;
}

bool ParseGain(const char* text, double* gain) {
  if (!text) return false;
  // Digits with at most one decimal point, nothing else: no sign, exponent, blank, NaN or hex that
  // strtod would take. Read in the C locale, whose decimal point is '.' whatever the user's.
  // (std::from_chars for double would do the same, but brings the C++ library's memory resources
  // and their initialisers into every start of the program.)
  int digits = 0, points = 0;
  for (const char* c = text; *c; ++c) {
    if (*c >= '0' && *c <= '9')
      ++digits;
    else if (*c == '.' && ++points == 1)
      continue;
    else
      return false;
  }
  if (digits == 0) return false;
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (!c) return false;
  const double value = strtod_l(text, nullptr, c);
  freelocale(c);
  if (!(value >= kMinGain && value <= kMaxGain)) return false;
  *gain = value;
  return true;
}

void SetSequencerGain(double gain) { s_gain = gain; }

MCIERROR RenderWavFile(const char* midiPath, const char* wavPath, WavProgress progress, void* context) {
  if (s_device.id) return MCIERR_DEVICE_OPEN;
  s_fileError = 0;
  int division = 0;
  if (MCIERROR error = ReadDivision(midiPath, &division)) return error;
  const long long lastSound = LastSoundTick(midiPath);  // -1: a file we cannot walk plays to its end
  if (MCIERROR error = LoadFluidSynth()) return error;
  if (MCIERROR error = StartSynthesizer()) return error;
  double gain = kDefaultGain;
  CurrentGain(&gain);  // as the synthesizer has it: the fade at the end lowers it, and it comes back

  // The file renderer writes what the synthesizer plays into the WAV file, as fast as the machine goes.
  s_fluid.fluid_settings_setstr(s_settings, "audio.file.name", wavPath);
  s_fluid.fluid_settings_setstr(s_settings, "audio.file.type", "wav");
  fluid_player_t* player = s_fluid.new_fluid_player(s_synth);
  errno = 0;
  fluid_file_renderer_t* renderer = player ? s_fluid.new_fluid_file_renderer(s_synth) : nullptr;
  MCIERROR error = 0;
  if (player && !renderer) {
    s_fileError = errno ? errno : EIO;  // the WAV file could not be opened, or its header not written
    error = MCIERR_FILE_NOT_SAVED;
  } else if (!player) {
    error = MCIERR_SEQUENCER_FAILED;
  } else if (s_fluid.fluid_player_add(player, midiPath) != FLUID_OK || s_fluid.fluid_player_play(player) != FLUID_OK) {
    error = MCIERR_SEQUENCER_FAILED;
  } else {
    // The file ends with a closing rest, and the player waits a while after the last track has ended:
    // the WAV ends instead when the last note has died away, or a moment after its note-off when its
    // voice lingers below hearing, faded out over a last half second that also lets the reverb ring.
    int periodSize = 64;
    double sampleRate = 44100;
    s_fluid.fluid_settings_getint(s_settings, "audio.period-size", &periodSize);
    s_fluid.fluid_settings_getnum(s_settings, "synth.sample-rate", &sampleRate);
    const auto blocks = [&](int ms) { return static_cast<long long>(sampleRate * ms / 1000 / std::max(periodSize, 1)); };
    const long long releaseBlocks = blocks(kReleaseMs), fadeBlocks = std::max(blocks(kFadeMs), 1LL);
    long long afterBlocks = -1, fadeStart = -1;  // since the last note-off; since the fade began
    int block = 0;
    while (s_fluid.fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
      if (afterBlocks < 0 && lastSound >= 0 && s_fluid.fluid_player_get_current_tick(player) > lastSound)
        afterBlocks = 0;
      if (afterBlocks >= 0) {
        if (fadeStart < 0 && (afterBlocks >= releaseBlocks || s_fluid.fluid_synth_get_active_voice_count(s_synth) == 0))
          fadeStart = afterBlocks;
        if (fadeStart >= 0) {
          const long long faded = afterBlocks - fadeStart;
          if (faded >= fadeBlocks) break;
          s_fluid.fluid_synth_set_gain(s_synth, static_cast<float>(gain * (fadeBlocks - faded) / fadeBlocks));
        }
        ++afterBlocks;
      }
      errno = 0;
      if (s_fluid.fluid_file_renderer_process_block(renderer) != FLUID_OK) {
        s_fileError = errno ? errno : EIO;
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
  if (renderer) s_fluid.delete_fluid_file_renderer(renderer);  // closes the WAV file, header and all
  if (player) s_fluid.delete_fluid_player(player);
  if (!error && renderer && !WavFileIsWhole(wavPath)) {
    s_fileError = ENOSPC;  // what leaves a closed file short of its header: the disk ran full
    error = MCIERR_FILE_NOT_SAVED;
  }
  s_fluid.fluid_synth_system_reset(s_synth);
  s_fluid.fluid_synth_set_gain(s_synth, static_cast<float>(gain));
  return error;
}
