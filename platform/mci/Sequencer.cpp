// The "sequencer" device over libfluidsynth. The library is opened with dlopen on the first open
// request that needs it and kept; so are the synthesizer and its SoundFont, so that playing again
// starts at once. An audio driver that takes its sound from our callback (a sound server's, a
// card's) is kept open too between presses, silent, and the next open plays through it while its
// settings stay, until it has been idle a while: a new connection to a sound server costs more
// than a press may take to sound. The "file" driver has no callback: each open starts one and each
// close ends it, which finishes the WAV file of that playback. That file is written beside the one
// the setting names and takes its name only once whole.
#include <fcntl.h>
#include <fluidsynth.h>
#include <locale.h>
#include <sndfile.h>
#include <strings.h>
#include <unistd.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "FaultedHeap.h"
#include "FluidLibrary.h"
#include "Mci.h"
#include "MidiEvents.h"
#include "SoundFontFiles.h"
#include "platform/SafeOutput.h"
#include "platform/Settings.h"

namespace {

constexpr const char* kLibrary = "libfluidsynth.so.3";
// FluidSynth's own library for sound files, loaded with it: the WAV files are written with it.
constexpr const char* kSoundFileLibrary = "libsndfile.so.1";
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
// After the last note-off a WAV rendering waits for the voices to end, at most kReleaseMs, then
// fades out over kFadeMs: the WAV ends within 1.5 s of its last note, the player's steps included.
constexpr int kReleaseMs = 1000;
constexpr int kFadeMs = 450;
// What the synthesizer and the tables of a press's few presets take of the heap as they are made
// (TimGM6mb: under 5 MiB). The whole SoundFont's tables, loaded when no press waits, map the rest as
// they load: writing more pages beside the dlopen makes the dlopen itself longer.
constexpr size_t kSynthesizerHeapBytes = size_t{5} << 20;
// FluidSynth's audio drivers that take no callback (new_fluid_audio_driver2), so that a press cannot
// start them ahead of the synthesizer.
constexpr std::string_view kDriversWithoutCallback[] = {"file", "sdl2", "portaudio"};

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

#define NUV_SOUND_FILE_FUNCTIONS(X) X(sf_open) X(sf_command) X(sf_writef_float) X(sf_close)

#define NUV_FLUID_POINTER(name) decltype(&::name) name = nullptr;
struct FluidApi {
  NUV_FLUID_FUNCTIONS(NUV_FLUID_POINTER)
};
struct SoundFileApi {
  NUV_SOUND_FILE_FUNCTIONS(NUV_FLUID_POINTER)
};
#undef NUV_FLUID_POINTER

class Sequencer;

// An audio driver of the sequencer's. One started on OnAudio (`callback`) gets this as its data:
// its thread renders the synthesizer only while `rendering` is set, under the sequencer's
// m_renderMutex, and plays silence otherwise, so that it can stay open between presses.
struct AudioOutput {
  Sequencer* sequencer = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  bool callback = false;
  bool canRest = false;             // its thread may wait between presses (kRestingDrivers)
  std::string shape;                // the settings it was started with (OutputShape)
  bool rendering = false;           // guarded by m_renderMutex
  bool resting = false;             // guarded by m_renderMutex: kept for the next press
  bool ending = false;              // guarded by m_renderMutex
  std::atomic<bool> failed{false};  // its thread said the device no longer takes the sound
  // The file driver's WAV file, written beside the file the setting names, which it replaces when
  // the driver ends (EndOutput) with the sound of a piece written whole; abandoned otherwise, so
  // that a press that fails, or a signal, leaves the file that was there as it was.
  SafeOutput file;
};

// How long an audio output stays open after a press, silent, for the next one. Long enough for a
// user who stops a piece, changes the tempo or an instrument and presses again; not so long that
// a silent stream keeps the sound server and the card awake (and our thread waking every period)
// long after the user has stopped listening.
constexpr std::chrono::milliseconds kIdleClose{15000};

// Drivers whose own thread calls OnAudio and then writes to the sound server, waiting as it writes:
// kept between presses, that thread rests in OnAudio and hands over one period of silence every
// kRestingPeriod, instead of one every period (64 frames: 690 times a second, a fifth of a core
// with the server's share). The stream runs dry meanwhile, which the server plays as silence; the
// write tells soon enough when the server has gone. The next press wakes it at once. A new output
// does not rest before its first press. Drivers that call from a sound server's own real-time
// thread (JACK, PipeWire) must never be kept waiting, and a card run dry (ALSA, OSS) would be
// restarted at each write.
constexpr std::string_view kRestingDrivers[] = {"pulseaudio"};

// Whether `driver` is one of `drivers`.
template <size_t N>
bool Among(const std::string_view (&drivers)[N], std::string_view driver) {
  return std::find(std::begin(drivers), std::end(drivers), driver) != std::end(drivers);
}
constexpr std::chrono::milliseconds kRestingPeriod{100};

// The one sequencer device and what it keeps for the whole run: the library, the settings, the
// synthesizer and its SoundFont, the program's own choices, and the device while it is open.
class Sequencer {
 public:
  ~Sequencer() {
    FinishPreparation();
    CloseOutput();
  }
  // Every request that reads or makes what the preparation makes waits for it first.
  void Prepare();
  void FinishPreparation();
  MCIERROR SendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param);
  SequencerProgress Progress();
  void SetCapture(const char* path, bool inMemory);
  bool TakesMemory() const { return m_captureInMemory; }
  int FileError();
  std::string AudioFile();
  std::vector<std::string> AudioDrivers();
  BOOL ErrorString(MCIERROR error, char* text, UINT size);
  void SetGain(double gain);
  MCIERROR RenderWav(const char* midiPath, const char* wavPath, WavProgress progress, void* context);
  void CloseOutput();
  void SetIdleClose(int ms);
  SequencerOutputState OutputState();

 private:
  // The device while it is open; id 0 while it is closed.
  struct Device {
    MCIDEVICEID id = 0;
    bool capture = false;
    std::string element;
    int division = 0;             // ticks per quarter note from the file's header, 0 for SMPTE time
    long long quarterMicros = 0;  // the tempo it opens with, 0 when it opens with none
    std::unique_ptr<AudioOutput> output;
    fluid_player_t* player = nullptr;
    bool played = false;  // the player has been started
  };

  static void KeepFluidError(int level, const char* message, void* data);
  static void LogFluidMessage(int level, const char* message, void* data);
  static int OnAudio(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
  void* OpenLibrary(const char* name);
  MCIERROR LoadFluidSynth();
  MCIERROR LoadSoundFileLibrary();
  std::string CopySetting(const char* name);
  bool SetOrOwn(const char* name, const char* value, const std::string& own);
  bool MakeSettings();
  MCIERROR CurrentGain(double* gain);
  MCIERROR StartSynthesizer(const std::vector<int>* presets);
  MCIERROR MakeSynthesizer();
  MCIERROR LoadSoundFont(const std::string& soundFont, const std::vector<int>* presets, bool asPart = false);
  void CompleteSoundFont();
  std::string AudioDriverSetting();
  bool SetAudioOutput(const std::string& driver);
  std::string OutputShape();
  std::unique_ptr<AudioOutput> StartCallbackOutput();
  bool WriteBesideAudioFile(AudioOutput& output);
  MCIERROR StartAudioDriver();
  void StartAudioDriverAhead(std::string* why);
  void EndOutput(std::unique_ptr<AudioOutput> output);
  void KeepOutput(std::unique_ptr<AudioOutput> output);
  std::unique_ptr<AudioOutput> TakeIdleOutput();
  void CloseWhenIdle();
  MCIERROR CopyFile(const char* from, const char* to);
  MCIERROR WriteCapture(const void* data, size_t size);  // the file in memory, to the capture's path
  MCIERROR MakePlayer();
  void StopDevice();
  void SilenceSynthesizer();
  MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMS* open);
  MCIERROR Play(DWORD_PTR flags, MCI_PLAY_PARMS* play);
  MCIERROR Close(DWORD_PTR flags);

  FluidApi m_fluid;
  bool m_fluidLoaded = false;
  SoundFileApi m_soundFile;
  bool m_soundFileLoaded = false;
  fluid_settings_t* m_settings = nullptr;
  // FluidSynth's own choices, as its settings hold them when made: the audio driver it found on this
  // machine (the settings' default value is empty), and the name the file driver writes to.
  std::string m_ownDriver, m_ownAudioFile;
  fluid_synth_t* m_synth = nullptr;
  std::string m_soundFontPath;
  int m_soundFontId = -1;
  // The presets loaded when only part of the SoundFont is (KeepSoundFontPart); empty for the whole.
  std::vector<int> m_soundFontPart;

  std::string m_capturePath;
  bool m_captureInMemory = false;  // the Play command hands the file over in memory
  int m_fileError = 0;             // errno of the last file that could not be written
  std::string m_audioFile;         // the file driver's target, as its setting names it

  // Set by FluidSynth's error log while a device plays: its audio driver stopped writing (a device
  // gone, a file driver's full disk). The driver's thread sets it; the stop dialog's timer reads it.
  std::atomic<bool> m_outputWatched{false};  // an audio driver of a device runs
  std::atomic<bool> m_outputFailed{false};
  bool m_fileDriver = false;  // the open device's driver is "file"
  double m_gain = -1;         // the program's own gain; below 0 when it has none

  // What the last failed request was about, for its error text: the device (a driver's name, a
  // SoundFont's path, a file) and FluidSynth's own last word on it.
  std::string m_failedDevice, m_fluidError;

  Device m_device;
  MCIDEVICEID m_lastId = 0;

  // The library, the synthesizer and the SoundFont made ready ahead of the first open (Prepare).
  std::thread m_preparation;
  bool m_preparing = false;  // begun once, and not again
  // Told by the preparation once the library and the settings are there (m_settingsMade), and once
  // it has finished or given up (m_preparationOver): an open may start its audio driver from then on.
  std::mutex m_preparationMutex;
  std::condition_variable m_preparationMoved;
  bool m_settingsMade = false, m_preparationOver = false;
  // The presets the file of an open made while the preparation runs chooses (m_pressPresetsKnown
  // when they could be told): the preparation then loads only them, and the rest once the device
  // is closed (CompleteSoundFont).
  bool m_pressPosted = false, m_pressPresetsKnown = false;
  std::vector<int> m_pressPresets;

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
  std::chrono::milliseconds m_idleClose = kIdleClose;
  std::thread m_closer;
  bool m_closerEnds = false;
};

// Where the FluidSynth errors of this thread go, when not to the sequencer's: the preparation's,
// and those of an audio driver started while it runs, are kept apart from the request's own.
thread_local std::string* t_fluidErrors = nullptr;
// The output whose driver's thread this is, once OnAudio has been called on it: an error there is
// that output's failing, whether a device plays through it or it waits for the next press.
thread_local AudioOutput* t_audioOutput = nullptr;

bool WavFileIsWhole(const char* path);

Sequencer& TheSequencer() {
  static Sequencer sequencer;
  return sequencer;
}

const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// FluidSynth's warnings and errors go to stderr with their control characters escaped as nuv-cli
// escapes names (\xNN; \t, \n, \r): a SoundFont's or a file's name from the environment cannot
// move the cursor or change the terminal.
void Sequencer::LogFluidMessage(int level, const char* message, void* data) {
  std::string escaped;
  for (const char* c = message ? message : ""; *c; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    char code[8];
    if (*c == '\t' || *c == '\n' || *c == '\r')
      std::snprintf(code, sizeof code, "\\%c", *c == '\t' ? 't' : *c == '\n' ? 'n' : 'r');
    else
      std::snprintf(code, sizeof code, "\\x%02X", byte);
    escaped += byte >= 0x20 && byte != 0x7F ? std::string(1, *c) : std::string(code);
  }
  TheSequencer().m_fluid.fluid_default_log_function(level, escaped.c_str(), data);
}

// FluidSynth's errors still go to stderr. One while a device plays comes from its audio driver's
// thread and says the output failed; one in a request is kept to say why the request failed.
void Sequencer::KeepFluidError(int level, const char* message, void* data) {
  if (t_fluidErrors)
    *t_fluidErrors = message ? message : "";
  else if (t_audioOutput)
    t_audioOutput->failed.store(true);
  else if (TheSequencer().m_outputWatched.load())
    TheSequencer().m_outputFailed.store(true);
  else
    TheSequencer().m_fluidError = message ? message : "";
  LogFluidMessage(level, message, data);
}

// Resolves a function of `library` into `api` by its name; a library without one of them is no use.
#define NUV_FLUID_RESOLVE(name)                                                  \
  api.name = reinterpret_cast<decltype(&::name)>(FluidFunction(library, #name)); \
  if (!api.name) {                                                               \
    CloseFluidLibrary(library);                                                  \
    return MCIERR_CANNOT_LOAD_DRIVER;                                            \
  }

// The library, or nullptr with the library named as the failed device and the loader's reason kept.
void* Sequencer::OpenLibrary(const char* name) {
  void* library = OpenFluidLibrary(name, m_fluidError);
  if (!library) m_failedDevice = name;
  return library;
}

MCIERROR Sequencer::LoadFluidSynth() {
  if (m_fluidLoaded) return 0;
  void* library = OpenLibrary(kLibrary);
  if (!library) return MCIERR_CANNOT_LOAD_DRIVER;
  FluidApi api;
  NUV_FLUID_FUNCTIONS(NUV_FLUID_RESOLVE)
  m_fluid = api;
  m_fluidLoaded = true;
  // FluidSynth loads a SoundFont's samples on an OpenMP team as large as the machine. The team's
  // threads spin while they wait for their share, which costs far more processor time than the
  // loading itself, and the loading takes longer too; one thread does it sooner. A team size set
  // by the user in the environment is left as it is.
  using SetThreadCount = void (*)(int);
  if (!Setting("OMP_NUM_THREADS"))
    if (const auto setThreads = reinterpret_cast<SetThreadCount>(FluidFunction(library, "omp_set_num_threads")))
      setThreads(1);
  // FluidSynth's chatter stays out of the terminal; its warnings and errors still go to stderr.
  m_fluid.fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  m_fluid.fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  // An error while a device plays is what a failing audio output says, and all it says: the
  // drivers stop writing and tell nobody else.
  m_fluid.fluid_set_log_function(FLUID_ERR, KeepFluidError, nullptr);
  m_fluid.fluid_set_log_function(FLUID_PANIC, KeepFluidError, nullptr);
  m_fluid.fluid_set_log_function(FLUID_WARN, LogFluidMessage, nullptr);
  return 0;
}

// libsndfile came with libfluidsynth (FluidSynth writes its sound files with it), so opening it
// again only finds it.
MCIERROR Sequencer::LoadSoundFileLibrary() {
  if (m_soundFileLoaded) return 0;
  void* library = OpenLibrary(kSoundFileLibrary);
  if (!library) return MCIERR_CANNOT_LOAD_DRIVER;
  SoundFileApi api;
  NUV_SOUND_FILE_FUNCTIONS(NUV_FLUID_RESOLVE)
  m_soundFile = api;
  m_soundFileLoaded = true;
  return 0;
}
#undef NUV_FLUID_RESOLVE

// The environment's setting when it has one, else the user's remembered one; "" for neither.
std::string SettingOrRemembered(const char* name, const char* key) {
  if (const char* value = Setting(name)) return value;
  return CurrentSettings().Value(key);
}

std::string Sequencer::CopySetting(const char* name) {
  char value[256] = "";
  m_fluid.fluid_settings_copystr(m_settings, name, value, sizeof value);
  return value;
}

// Sets a FluidSynth setting to `value`, or back to FluidSynth's own choice when there is none.
bool Sequencer::SetOrOwn(const char* name, const char* value, const std::string& own) {
  return m_fluid.fluid_settings_setstr(m_settings, name, value ? value : own.c_str()) == FLUID_OK;
}

// FluidSynth's settings, made once; its own choices are noted as it makes them.
bool Sequencer::MakeSettings() {
  if (m_settings) return true;
  if (!(m_settings = m_fluid.new_fluid_settings())) return false;
  m_ownDriver = CopySetting("audio.driver");
  m_ownAudioFile = CopySetting("audio.file.name");
  // The player steps by the samples the synthesizer renders, not by a clock of its own: the first
  // note is rendered exactly where it stands in the file, not behind the audio output's buffer,
  // and an export runs as fast as the machine goes.
  m_fluid.fluid_settings_setstr(m_settings, "player.timing-source", "sample");
  // Only the samples of the presets the channels choose are loaded, as they choose them: a
  // piece uses a few of a General MIDI SoundFont's instruments, and the first press sounds
  // sooner for not loading the rest.
  m_fluid.fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
  return true;
}

// The gain of the program's own, else that of NUV_GAIN, else the default. A NUV_GAIN that is no gain
// fails the open: a typing error must not play at a level nobody asked for.
MCIERROR Sequencer::CurrentGain(double* gain) {
  if (m_gain >= 0) {
    *gain = m_gain;
  } else if (const char* setting = Setting("NUV_GAIN")) {
    if (!ParseGain(setting, gain)) {
      m_failedDevice = setting;
      m_fluidError.clear();
      return MCIERR_OUTOFRANGE;
    }
  } else {
    *gain = kDefaultGain;
  }
  return 0;
}

// The SoundFont the settings name, else the default.
std::string SoundFontSetting() {
  std::string soundFont = SettingOrRemembered("NUV_SOUNDFONT", kSoundFontSetting);
  return soundFont.empty() ? kDefaultSoundFont : soundFont;
}

// The synthesizer with the SoundFont of the setting, made or loaded only when not there yet.
// FluidSynth reads a preset's samples when a channel chooses it, again after the piece has let it
// go, and starts voices on them even when that read failed (it crashed so when the file had been
// removed). So its SoundFont loader reads the files kept open for it (SoundFontFiles.h).
// `presets`: those the file to be played chooses (MidiFilePresets), nullptr when they are not known.
MCIERROR Sequencer::StartSynthesizer(const std::vector<int>* presets) {
  if (MCIERROR error = MakeSynthesizer()) return error;
  double gain = kDefaultGain;
  if (MCIERROR error = CurrentGain(&gain)) return error;
  m_fluid.fluid_synth_set_gain(m_synth, static_cast<float>(gain));
  return LoadSoundFont(SoundFontSetting(), presets);
}

MCIERROR Sequencer::MakeSynthesizer() {
  if (!MakeSettings()) return MCIERR_NO_SYNTHESIZER;
  if (m_synth) return 0;
  if (!(m_synth = m_fluid.new_fluid_synth(m_settings))) return MCIERR_NO_SYNTHESIZER;
  // Tried before the synthesizer's own loaders, which stay for what it cannot read.
  if (fluid_sfloader_t* loader = m_fluid.new_fluid_defsfloader(m_settings)) {
    m_fluid.fluid_sfloader_set_callbacks(loader, OpenSoundFont, ReadSoundFont, SeekSoundFont, TellSoundFont,
                                         CloseSoundFont);
    m_fluid.fluid_synth_add_sfloader(m_synth, loader);
  }
  return 0;
}

// The SoundFont into the synthesizer, unless it is there already with the `presets` a file chooses
// (nullptr: any preset). Loaded whole, or `asPart` only those presets: a part sounds as the whole for
// its presets, and FluidSynth then reads only their tables, a fraction of its loading.
MCIERROR Sequencer::LoadSoundFont(const std::string& soundFont, const std::vector<int>* presets, bool asPart) {
  // A SoundFont put in place of the loaded one, or written over it, is loaded anew: the samples
  // still to be read must come from the file as its tables were.
  const bool changed = m_soundFontId >= 0 && m_soundFontPath == soundFont && KeptSoundFontChanged(soundFont);
  const bool loaded = m_soundFontId >= 0 && m_soundFontPath == soundFont && !changed;
  if (loaded && (m_soundFontPart.empty() || (presets && std::includes(m_soundFontPart.begin(), m_soundFontPart.end(),
                                                                      presets->begin(), presets->end()))))
    return 0;
  // Another SoundFont, or the whole of a part: the new one first, so that the channels never find
  // themselves without one. The whole comes from the file the part was cut from.
  m_fluidError.clear();
  if (!loaded) KeepSoundFontFile(soundFont);
  std::string name;
  if (asPart && presets) name = KeepSoundFontPart(soundFont, *presets);
  const bool part = !name.empty();
  if (!part) name = soundFont;
  const int id = m_fluid.fluid_synth_sfload(m_synth, name.c_str(), 1);
  if (id == FLUID_FAILED) {
    if (!loaded) ReleaseSoundFontFile(soundFont);
    if (changed) {  // nothing of the file as it was is kept now: the next press tries the file again
      m_fluid.fluid_synth_sfunload(m_synth, m_soundFontId, 1);
      m_soundFontId = -1;
      m_soundFontPath.clear();
      m_soundFontPart.clear();
    }
    m_failedDevice = soundFont;
    return MCIERR_NO_SOUNDFONT;
  }
  if (m_soundFontId >= 0) m_fluid.fluid_synth_sfunload(m_synth, m_soundFontId, 1);
  if (m_soundFontId >= 0 && m_soundFontPath != soundFont) ReleaseSoundFontFile(m_soundFontPath);
  m_soundFontId = id;
  m_soundFontPath = soundFont;
  m_soundFontPart = part ? *presets : std::vector<int>();
  return 0;
}

// On a thread of its own, what a first open would do before its audio driver, for the SoundFont of
// the settings as they are now. A SoundFont that is not there is left for the open to report.
void Sequencer::Prepare() {
  if (m_preparing || m_synth || !m_capturePath.empty()) return;
  m_preparing = true;
  // A press through a driver started ahead of the synthesizer waits for the library, its settings
  // and the driver; one through a driver without a callback waits for the synthesizer too.
  const std::string driver = SettingOrRemembered("NUV_AUDIO_DRIVER", kAudioDriverSetting);
  const bool synthesizerFirst = Among(kDriversWithoutCallback, driver);
  m_preparation = std::thread([this, soundFont = SoundFontSetting(), synthesizerFirst] {
    std::string errors;  // what fails here is tried again and reported by the open
    t_fluidErrors = &errors;
    // While the library loads, another thread maps in the memory the synthesizer and the
    // SoundFont's tables are then made in: where the synthesizer comes before the sound. Otherwise
    // the writer would only make the dlopen longer, and with it the driver's start.
    std::optional<FaultedHeap> heap;
    if (synthesizerFirst) heap.emplace(kSynthesizerHeapBytes);
    const bool made = LoadFluidSynth() == 0 && MakeSettings();
    if (heap) heap->Release();
    {
      std::lock_guard<std::mutex> lock(m_preparationMutex);
      m_settingsMade = made;
      m_preparationOver = !made;
    }
    m_preparationMoved.notify_all();
    if (made && MakeSynthesizer() == 0 && access(soundFont.c_str(), R_OK) == 0) {
      // A press that came meanwhile waits for this: only the presets its file chooses are loaded
      // for it, and the rest of the SoundFont once it is over.
      std::vector<int> presets;
      bool known = false;
      {
        std::lock_guard<std::mutex> lock(m_preparationMutex);
        known = m_pressPosted && m_pressPresetsKnown;
        if (known) presets = m_pressPresets;
      }
      LoadSoundFont(soundFont, known ? &presets : nullptr, known);
    }
    std::lock_guard<std::mutex> lock(m_preparationMutex);
    m_preparationOver = true;
    t_fluidErrors = nullptr;
  });
}

// After a device that played on part of the SoundFont, the whole is loaded on the preparation's
// thread, so that a later piece with other instruments need not wait for it at its press. Every
// request waits for it, as for the preparation; what fails is left for the open that needs it.
void Sequencer::CompleteSoundFont() {
  if (m_soundFontPart.empty() || m_preparation.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_preparationMutex);
    m_preparationOver = false;
  }
  try {
    m_preparation = std::thread([this] {
      std::string errors;
      t_fluidErrors = &errors;
      LoadSoundFont(m_soundFontPath, nullptr);
      std::lock_guard<std::mutex> lock(m_preparationMutex);
      m_preparationOver = true;
      t_fluidErrors = nullptr;
    });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(m_preparationMutex);
    m_preparationOver = true;  // no thread to be had: the open that needs the rest loads it
  }
}

void Sequencer::FinishPreparation() {
  if (m_preparation.joinable()) m_preparation.join();
}

// The synthesizer renders into the driver's buffers while a device plays through this output;
// before the player has begun, and between presses, they stay as the driver gave them, zeroed:
// silence. Called on the driver's thread, each buffer rendered whole or not at all.
int Sequencer::OnAudio(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
  auto* output = static_cast<AudioOutput*>(data);
  t_audioOutput = output;
  Sequencer* sequencer = output->sequencer;
  std::unique_lock<std::mutex> lock(sequencer->m_renderMutex);
  if (output->resting)
    sequencer->m_renderMoved.wait_for(lock, kRestingPeriod, [output] { return output->rendering || output->ending; });
  if (!output->rendering) return FLUID_OK;
  fluid_synth_t* synth = sequencer->m_synth;
  // A driver without buffers of its own for the effects gets them mixed into its output, as
  // new_fluid_audio_driver's rendering does.
  if (nfx == 0 && nout >= 2) {
    float* effects[4] = {out[0], out[1], out[0], out[1]};
    return sequencer->m_fluid.fluid_synth_process(synth, len, 4, effects, nout, out);
  }
  return sequencer->m_fluid.fluid_synth_process(synth, len, nfx, fx, nout, out);
}

// The driver of the settings, "" for FluidSynth's own choice; and the failed device that names it.
std::string Sequencer::AudioDriverSetting() {
  std::string driver = SettingOrRemembered("NUV_AUDIO_DRIVER", kAudioDriverSetting);
  m_failedDevice = driver.empty() ? m_ownDriver : driver;
  return driver;
}

// The settings of the audio driver `driver` (NUV_AUDIO_FILE for the file driver); false when
// FluidSynth has no such driver.
bool Sequencer::SetAudioOutput(const std::string& driver) {
  if (!SetOrOwn("audio.driver", driver.empty() ? nullptr : driver.c_str(), m_ownDriver) ||
      !SetOrOwn("audio.file.name", Setting("NUV_AUDIO_FILE"), m_ownAudioFile))
    return false;
  // The file driver writes WAV whatever the file's name ends in.
  m_fluid.fluid_settings_setstr(m_settings, "audio.file.type", "wav");
  m_fileDriver = CopySetting("audio.driver") == "file";
  return true;
}

// What an audio driver is made of, as the settings are now: FluidSynth's audio settings (the
// driver, its device or server, the period size and count, the sample format) and the sample rate.
// An output kept open plays the next press only while these are its own.
std::string Sequencer::OutputShape() {
  std::vector<std::string> names;
  m_fluid.fluid_settings_foreach(m_settings, &names, [](void* data, const char* name, int) {
    if (std::strncmp(name, "audio.", 6) == 0) static_cast<std::vector<std::string>*>(data)->emplace_back(name);
  });
  names.emplace_back("synth.sample-rate");
  std::string shape;
  for (const std::string& name : names) {
    char value[256] = "";
    int number = 0;
    double real = 0;
    switch (m_fluid.fluid_settings_get_type(m_settings, name.c_str())) {
      case FLUID_STR_TYPE: m_fluid.fluid_settings_copystr(m_settings, name.c_str(), value, sizeof value); break;
      case FLUID_INT_TYPE:
        m_fluid.fluid_settings_getint(m_settings, name.c_str(), &number);
        std::snprintf(value, sizeof value, "%d", number);
        break;
      case FLUID_NUM_TYPE:
        m_fluid.fluid_settings_getnum(m_settings, name.c_str(), &real);
        std::snprintf(value, sizeof value, "%.17g", real);
        break;
      default: break;
    }
    shape += name + '=' + value + '\n';
  }
  return shape;
}

// A new audio driver of the settings on OnAudio, silent until a device plays through it; nullptr
// when it did not start, or when the driver has no such callback (FluidSynth says nothing then).
std::unique_ptr<AudioOutput> Sequencer::StartCallbackOutput() {
  auto output = std::make_unique<AudioOutput>();
  output->sequencer = this;
  output->callback = true;
  const std::string driver = CopySetting("audio.driver");
  output->canRest = Among(kRestingDrivers, driver);
  output->shape = OutputShape();
  output->driver = m_fluid.new_fluid_audio_driver2(m_settings, OnAudio, output.get());
  if (!output->driver) return nullptr;
  ++m_driversStarted;
  return output;
}

// For the file driver: its sound goes to a fresh file beside the one the setting names (FluidSynth
// opens it by the name the setting then holds). False, with the reason kept, when none can be made.
bool Sequencer::WriteBesideAudioFile(AudioOutput& output) {
  if (!m_fileDriver) return true;
  const std::string target = CopySetting("audio.file.name");
  m_audioFile = target;
  m_fileError = 0;
  if (!output.file.Begin(target)) {
    m_fluidError = "cannot write a file beside '" + target + "': " + std::strerror(output.file.Error());
    return false;
  }
  return m_fluid.fluid_settings_setstr(m_settings, "audio.file.name", output.file.TempPath().c_str()) == FLUID_OK;
}

// The device's output: the one kept open from the press before while the settings are its own and
// it still takes the sound, else a new one; on OnAudio where the driver takes a callback, else on
// the synthesizer ("file"). A kept output whose sound server went away is closed and another
// started in its place, once: that one failing is the device's failing.
MCIERROR Sequencer::StartAudioDriver() {
  const std::string driver = AudioDriverSetting();
  m_fluidError.clear();
  std::unique_ptr<AudioOutput> idle = TakeIdleOutput();
  if (!SetAudioOutput(driver)) {
    EndOutput(std::move(idle));
    if (m_fluidError.empty()) m_fluidError = "FluidSynth has no such audio driver";
    return MCIERR_NO_AUDIO_OUTPUT;
  }
  m_outputFailed.store(false);
  if (idle && !idle->failed.load() && idle->shape == OutputShape()) {
    m_device.output = std::move(idle);
  } else {
    EndOutput(std::move(idle));
    m_fluidError.clear();
    m_device.output = StartCallbackOutput();
    if (!m_device.output && m_fluidError.empty()) {
      auto output = std::make_unique<AudioOutput>();
      output->sequencer = this;
      if (WriteBesideAudioFile(*output) && (output->driver = m_fluid.new_fluid_audio_driver(m_settings, m_synth))) {
        ++m_driversStarted;
        m_device.output = std::move(output);
      }
    }
  }
  m_outputWatched.store(m_device.output != nullptr);
  return m_device.output ? 0 : MCIERR_NO_AUDIO_OUTPUT;
}

// An open while the preparation still makes the synthesizer and loads the SoundFont: the audio
// driver need not wait for them (a sound server's connection and stream take longer than the
// SoundFont here), so it starts now on OnAudio, which plays silence until the open has all it
// needs. Touches nothing the preparation writes; `why` gets FluidSynth's word when the driver
// failed. Drivers without such a callback ("file") are left for StartAudioDriver, as is
// everything when the library or its settings did not come, and an output kept open from the press
// before (the SoundFont's rest loading since): StartAudioDriver plays through it again.
void Sequencer::StartAudioDriverAhead(std::string* why) {
  if (!m_preparation.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    if (m_idle) return;
  }
  {
    std::unique_lock<std::mutex> lock(m_preparationMutex);
    m_preparationMoved.wait(lock, [this] { return m_settingsMade || m_preparationOver; });
    if (!m_settingsMade || m_preparationOver) return;
  }
  t_fluidErrors = why;
  if (SetAudioOutput(SettingOrRemembered("NUV_AUDIO_DRIVER", kAudioDriverSetting))) {
    m_outputFailed.store(false);
    m_device.output = StartCallbackOutput();
    m_outputWatched.store(m_device.output != nullptr);
  } else {
    why->clear();  // no such driver: StartAudioDriver says so
  }
  t_fluidErrors = nullptr;
}

void AddDriver(void* data, const char*, const char* option) {
  auto* drivers = static_cast<std::vector<std::string>*>(data);
  if (option && *option && std::find(drivers->begin(), drivers->end(), option) == drivers->end())
    drivers->push_back(option);
}

// What the start of a Standard MIDI File says of its time, from `size` bytes of it: ticks per
// quarter note from the header chunk ("MThd", length 6, format, tracks, division), 0 for SMPTE
// time; and the tempo the first track opens with (microseconds a quarter, as our files open: at
// once a Set Tempo), 0 when it opens with something else.
struct MidiTiming {
  int division = 0;
  long long quarterMicros = 0;
};
constexpr size_t kTimingBytes = 29;  // the header chunk, the first track's, an event of 7 bytes

// Ticks of a file at `division` ticks a quarter note into milliseconds, at a tempo of `quarterMicros`.
int TicksToMs(long long ticks, long long quarterMicros, int division) {
  return static_cast<int>(ticks * quarterMicros / division / 1000);
}

MCIERROR ReadTiming(const unsigned char* start, size_t size, MidiTiming* timing) {
  if (size < 14 || std::memcmp(start, "MThd\0\0\0\6", 8) != 0) return MCIERR_INVALID_FILE;
  const int value = start[12] << 8 | start[13];
  timing->division = value & 0x8000 ? 0 : value;
  constexpr unsigned char kSetTempo[] = {0x00, 0xFF, 0x51, 0x03};  // at delta time 0
  const bool opensWithTempo = size >= kTimingBytes && std::memcmp(start + 14, "MTrk", 4) == 0 &&
                              std::memcmp(start + 22, kSetTempo, sizeof kSetTempo) == 0;
  timing->quarterMicros = opensWithTempo ? start[26] << 16 | start[27] << 8 | start[28] : 0;
  return 0;
}

MCIERROR ReadTiming(const char* path, MidiTiming* timing) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return MCIERR_FILE_NOT_FOUND;
  unsigned char start[kTimingBytes];
  const size_t got = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  return ReadTiming(start, got, timing);
}

// The writes of one file: the first error is the one that says why, and goes into `error`; what
// fails after it follows from it.
struct FirstFileError {
  int& error;
  bool ok = true;
  void Failed() {
    if (ok) error = errno ? errno : EIO;
    ok = false;
  }
};

MCIERROR Sequencer::WriteCapture(const void* data, size_t size) {
  // The bytes are all here: written as they are, with no stream and no buffer of its own.
  const int fd = open(m_capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    m_fileError = errno;
    return MCIERR_FILE_NOT_SAVED;
  }
  FirstFileError failure{m_fileError};
  if (!WriteAll(fd, data, size)) failure.Failed();
  if (close(fd) != 0) failure.Failed();
  return failure.ok ? 0 : MCIERR_FILE_NOT_SAVED;
}

MCIERROR Sequencer::CopyFile(const char* from, const char* to) {
  FILE* in = std::fopen(from, "rb");
  if (!in) return MCIERR_FILE_NOT_FOUND;
  FILE* out = std::fopen(to, "wb");
  if (!out) {
    m_fileError = errno;
    std::fclose(in);
    return MCIERR_FILE_NOT_SAVED;
  }
  FirstFileError failure{m_fileError};
  char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    if (std::fwrite(buffer, 1, got, out) != got) failure.Failed();
  if (std::ferror(in)) failure.Failed();
  std::fclose(in);
  if (std::fflush(out) != 0) failure.Failed();
  if (std::fclose(out) != 0) failure.Failed();
  return failure.ok ? 0 : MCIERR_FILE_NOT_SAVED;
}

// Stops the sound: the file driver ends, an output on OnAudio stops rendering the synthesizer
// (whole buffers: the one under way is finished first) and stays open, silent, for the next press,
// unless its device went away.
void Sequencer::StopDevice() {
  m_outputWatched.store(false);
  const bool sounded = m_device.output || m_device.player;
  std::unique_ptr<AudioOutput> output = std::move(m_device.output);
  // The file driver renders the synthesizer itself: it ends before the player goes. Its file keeps
  // a piece's sound only if one played into it and the driver never failed.
  if (output && !output->callback) {
    if (!m_device.played || m_outputFailed.load()) output->file.Abandon();
    EndOutput(std::exchange(output, nullptr));
  }
  if (output) {
    std::lock_guard<std::mutex> lock(m_renderMutex);
    output->rendering = false;
    output->resting = output->canRest;
  }
  if (m_device.player) m_fluid.delete_fluid_player(m_device.player);
  if (sounded) SilenceSynthesizer();
  if (output && !output->failed.load() && !m_outputFailed.load())
    KeepOutput(std::move(output));
  else
    EndOutput(std::move(output));
  m_device = Device();
}

// Nothing of a piece carries over into the next: neither its programs and controllers nor any of
// its sound. A reset ends the voices still held, but leaves those already released to ring out
// their release (up to seconds: a piano's last notes), which the next piece would begin with; their
// release is cut short instead and rendered here, unheard, and then the reverb and chorus they fed
// are cleared. Called while no driver renders the synthesizer; the rendering takes a few blocks.
void Sequencer::SilenceSynthesizer() {
  constexpr float kShortestRelease = -12000;  // timecents off any release: FluidSynth's shortest, 16 ms
  constexpr int kBlock = 64;
  constexpr int kMostBlocks = 1024;  // the shortest release lasts 11 blocks at 44.1 kHz, 48 at 192 kHz
  const int channels = m_fluid.fluid_synth_count_midi_channels(m_synth);
  for (int channel = 0; channel < channels; ++channel)
    m_fluid.fluid_synth_set_gen(m_synth, channel, GEN_VOLENVRELEASE, kShortestRelease);
  m_fluid.fluid_synth_system_reset(m_synth);  // the channels' settings, this release's too, go back
  float left[kBlock], right[kBlock];
  for (int block = 0; block < kMostBlocks && m_fluid.fluid_synth_get_active_voice_count(m_synth) > 0; ++block)
    m_fluid.fluid_synth_write_float(m_synth, kBlock, left, 0, 1, right, 0, 1);
  m_fluid.fluid_synth_system_reset(m_synth);
}

void Sequencer::EndOutput(std::unique_ptr<AudioOutput> output) {
  if (!output || !output->driver) return;
  if (output->callback) {
    std::lock_guard<std::mutex> lock(m_renderMutex);
    output->ending = true;  // a resting OnAudio returns, and its thread ends
  }
  m_renderMoved.notify_all();
  m_fluid.delete_fluid_audio_driver(output->driver);
  // The driver has closed its file: whole, it takes the name it was written for.
  SafeOutput& file = output->file;
  if (file.TempPath().empty()) return;
  if (!WavFileIsWhole(file.TempPath().c_str())) {
    m_fileError = ENOSPC;  // what leaves a closed file short of its header: the disk ran full
    file.Abandon();
  } else if (!file.Commit()) {
    m_fileError = file.Error();
  }
}

// The output waits for the next press from now on; the closer, started with the first one kept,
// ends it once it has waited m_idleClose.
void Sequencer::KeepOutput(std::unique_ptr<AudioOutput> output) {
  std::unique_ptr<AudioOutput> before;
  {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    before = std::move(m_idle);
    m_idle = std::move(output);
    m_idleSince = std::chrono::steady_clock::now();
    m_closerEnds = false;
    if (!m_closer.joinable()) m_closer = std::thread([this] { CloseWhenIdle(); });
  }
  m_idleMoved.notify_all();
  EndOutput(std::move(before));
}

std::unique_ptr<AudioOutput> Sequencer::TakeIdleOutput() {
  std::lock_guard<std::mutex> lock(m_idleMutex);
  return std::move(m_idle);
}

// The closer's thread: ends the kept output once it has been idle for m_idleClose. The driver is
// ended outside the lock (a sound server's stream can take a while to close), so that an open
// meanwhile need not wait for it; it starts an output of its own.
void Sequencer::CloseWhenIdle() {
  std::string errors;  // what FluidSynth says as a kept output closes is nobody's request's
  t_fluidErrors = &errors;
  std::unique_lock<std::mutex> lock(m_idleMutex);
  while (!m_closerEnds) {
    if (!m_idle) {
      m_idleMoved.wait(lock);
      continue;
    }
    const auto due = m_idleSince + m_idleClose;
    if (std::chrono::steady_clock::now() < due) {
      m_idleMoved.wait_until(lock, due);
      continue;
    }
    std::unique_ptr<AudioOutput> idle = std::move(m_idle);
    lock.unlock();
    EndOutput(std::move(idle));
    lock.lock();
  }
  t_fluidErrors = nullptr;
}

// The kept output, now, and its closer with it (the program's end).
void Sequencer::CloseOutput() {
  {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    m_closerEnds = true;
  }
  m_idleMoved.notify_all();
  if (m_closer.joinable()) m_closer.join();
  EndOutput(TakeIdleOutput());
}

void Sequencer::SetIdleClose(int ms) {
  {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    m_idleClose = ms < 0 ? kIdleClose : std::chrono::milliseconds(ms);
  }
  m_idleMoved.notify_all();
}

SequencerOutputState Sequencer::OutputState() {
  std::lock_guard<std::mutex> lock(m_idleMutex);
  return {m_driversStarted.load(), m_idle != nullptr, m_idle && m_idle->failed.load()};
}

MCIERROR Sequencer::Open(DWORD_PTR flags, MCI_OPEN_PARMS* open) {
  constexpr DWORD_PTR kNeeded = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT;
  // The bytes in memory stand for the file only where nothing needs a file to read: in a capture.
  const bool inMemory = open && !open->lpstrElementName && open->lpElementData && !m_capturePath.empty();
  if (!open || (flags & kNeeded) != kNeeded || !open->lpstrDeviceType || (!open->lpstrElementName && !inMemory))
    return MCIERR_MISSING_PARAMETER;
  if (flags & ~kNeeded) return MCIERR_UNSUPPORTED_FUNCTION;
  if (strcasecmp(open->lpstrDeviceType, "sequencer") != 0) return MCIERR_INVALID_DEVICE_NAME;
  if (m_device.id) return MCIERR_DEVICE_OPEN;

  MidiTiming timing;
  if (MCIERROR error =
          inMemory ? ReadTiming(static_cast<const unsigned char*>(open->lpElementData), open->dwElementSize, &timing)
                   : ReadTiming(open->lpstrElementName, &timing))
    return error;
  m_device.element = inMemory ? m_capturePath : open->lpstrElementName;
  m_device.division = timing.division;
  m_device.quarterMicros = timing.quarterMicros;
  if (!m_capturePath.empty()) {
    m_device.capture = true;
    if (MCIERROR error = inMemory ? WriteCapture(open->lpElementData, open->dwElementSize)
                                  : CopyFile(open->lpstrElementName, m_capturePath.c_str())) {
      m_device = Device();
      return error;
    }
  } else {
    // The presets the file chooses matter while part of the SoundFont is loaded, or may be. (While
    // the preparation runs, it alone reads and writes the SoundFont's state.)
    std::string data;
    std::vector<int> presets;
    const bool known = (m_preparation.joinable() || !m_soundFontPart.empty()) &&
                       ReadMidiFile(open->lpstrElementName, &data) && MidiFilePresets(data, &presets);
    if (m_preparation.joinable()) {
      std::lock_guard<std::mutex> lock(m_preparationMutex);
      m_pressPosted = true;
      m_pressPresetsKnown = known;
      m_pressPresets = presets;
    }
    std::string driverError;
    StartAudioDriverAhead(&driverError);
    FinishPreparation();
    MCIERROR error = LoadFluidSynth();
    if (!error) error = StartSynthesizer(known ? &presets : nullptr);
    if (!error) error = MakePlayer();
    if (!error && m_device.output) {
      // Started ahead: it renders the synthesizer once the player has begun.
    } else if (!error && !driverError.empty()) {
      // The driver started ahead failed: said as StartAudioDriver says it, and not tried twice.
      AudioDriverSetting();
      m_fluidError = driverError;
      error = MCIERR_NO_AUDIO_OUTPUT;
    } else if (!error) {
      error = StartAudioDriver();
    }
    if (error) {
      StopDevice();
      return error;
    }
  }
  if (++m_lastId == 0) ++m_lastId;
  m_device.id = m_lastId;
  open->wDeviceID = m_device.id;
  return 0;
}

MCIERROR Status(DWORD_PTR flags, MCI_STATUS_PARMS* status) {
  if (!status || !(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
  if (flags & ~DWORD_PTR{MCI_STATUS_ITEM}) return MCIERR_UNSUPPORTED_FUNCTION;
  if (status->dwItem != MCI_SEQ_STATUS_PORT) return MCIERR_UNSUPPORTED_FUNCTION;
  status->dwReturn = 0;  // one output: our synthesizer
  return 0;
}

// The device's player, with its file, made before its audio driver starts: a driver that renders
// the synthesizer on a thread of its own ("file") calls the players' timers from its start, and a
// player made while it runs would join their list under it.
MCIERROR Sequencer::MakePlayer() {
  m_device.player = m_fluid.new_fluid_player(m_synth);
  if (!m_device.player) return MCIERR_SEQUENCER_FAILED;
  if (m_fluid.fluid_player_add(m_device.player, m_device.element.c_str()) == FLUID_OK) return 0;
  m_fluid.delete_fluid_player(std::exchange(m_device.player, nullptr));
  return MCIERR_SEQUENCER_FAILED;
}

MCIERROR Sequencer::Play(DWORD_PTR flags, MCI_PLAY_PARMS* play) {
  if (flags & ~DWORD_PTR{MCI_NOTIFY}) return MCIERR_UNSUPPORTED_FUNCTION;
  // A notification needs a window to go to. None is sent: no window of the program answers it,
  // and whoever waits for the end asks GetSequencerProgress.
  if ((flags & MCI_NOTIFY) && !play) return MCIERR_MISSING_PARAMETER;
  if (m_device.capture) return 0;
  if (!m_device.player || m_fluid.fluid_player_play(m_device.player) != FLUID_OK) return MCIERR_SEQUENCER_FAILED;
  m_device.played = true;
  // The player is there and playing: from the next buffer on, OnAudio renders it.
  if (m_device.output && m_device.output->callback) {
    std::lock_guard<std::mutex> lock(m_renderMutex);
    m_device.output->rendering = true;
  }
  m_renderMoved.notify_all();
  return 0;
}

MCIERROR Sequencer::Close(DWORD_PTR flags) {
  if (flags) return MCIERR_UNSUPPORTED_FUNCTION;
  StopDevice();
  CompleteSoundFont();
  return 0;
}

MCIERROR Sequencer::SendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param) {
  // An open waits for it itself, once it has started what need not wait.
  if (message != MCI_OPEN) FinishPreparation();
  if (message == MCI_OPEN) return Open(flags, reinterpret_cast<MCI_OPEN_PARMS*>(param));
  if (message != MCI_STATUS && message != MCI_PLAY && message != MCI_CLOSE) return MCIERR_UNRECOGNIZED_COMMAND;
  if (device == 0 || device != m_device.id) return MCIERR_INVALID_DEVICE_ID;
  if (message == MCI_STATUS) return Status(flags, reinterpret_cast<MCI_STATUS_PARMS*>(param));
  if (message == MCI_PLAY) return Play(flags, reinterpret_cast<MCI_PLAY_PARMS*>(param));
  return Close(flags);
}

SequencerProgress Sequencer::Progress() {
  SequencerProgress progress = {false, 0, 0, 0, 0};
  if (!m_device.id || !m_device.player) return progress;
  if (m_outputFailed.load() || (m_device.output && m_device.output->failed.load()))
    progress.failure = m_fileDriver ? OutputFailure::File : OutputFailure::Device;
  // The player runs on after the last event while the notes die away; the piece is over at its
  // last event. Before the player has read the file its length is 0.
  const int total = m_fluid.fluid_player_get_total_ticks(m_device.player);
  const int tick = std::min(m_fluid.fluid_player_get_current_tick(m_device.player), total);
  progress.playing =
      m_fluid.fluid_player_get_status(m_device.player) == FLUID_PLAYER_PLAYING && (total == 0 || tick < total);
  progress.tick = std::max(tick, 0);
  progress.totalTicks = total;
  if (m_device.division > 0) {
    // Our files keep the tempo they open with throughout: ticks turn into time at it, which the
    // player knows only once it has played the first event (before, it gives the default of 120
    // to the quarter). A file that opens with no tempo turns at the player's current one.
    long long quarterMicros = m_device.quarterMicros;
    if (quarterMicros <= 0) quarterMicros = m_fluid.fluid_player_get_midi_tempo(m_device.player);
    if (quarterMicros <= 0) quarterMicros = 500000;
    progress.elapsedMs = TicksToMs(tick, quarterMicros, m_device.division);
    progress.totalMs = TicksToMs(total, quarterMicros, m_device.division);
  }
  return progress;
}

void Sequencer::SetCapture(const char* path, bool inMemory) {
  m_capturePath = path ? path : "";
  m_captureInMemory = inMemory && !m_capturePath.empty();
  if (!m_capturePath.empty()) m_fileError = 0;
}

int Sequencer::FileError() { return m_fileError; }

std::string Sequencer::AudioFile() { return m_audioFile; }

std::vector<std::string> Sequencer::AudioDrivers() {
  FinishPreparation();
  std::vector<std::string> drivers;
  if (LoadFluidSynth() != 0) return drivers;
  if (!MakeSettings()) return drivers;
  if (!m_ownDriver.empty()) drivers.push_back(m_ownDriver);
  m_fluid.fluid_settings_foreach_option(m_settings, "audio.driver", &drivers, AddDriver);
  return drivers;
}

BOOL Sequencer::ErrorString(MCIERROR error, char* text, UINT size) {
  FinishPreparation();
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
  if (aboutDevice && !m_failedDevice.empty()) message += ": \"" + m_failedDevice + "\"";
  if (aboutDevice && !m_fluidError.empty()) message += " (" + m_fluidError + ")";
  std::snprintf(text, size, "%s", message.c_str());
  return TRUE;
}

void Sequencer::SetGain(double gain) { m_gain = gain; }

MCIERROR Sequencer::RenderWav(const char* midiPath, const char* wavPath, WavProgress progress, void* context) {
  FinishPreparation();
  if (m_device.id) return MCIERR_DEVICE_OPEN;
  m_fileError = 0;
  MidiTiming timing;
  if (MCIERROR error = ReadTiming(midiPath, &timing)) return error;
  const int division = timing.division;
  std::string data;
  const bool read = ReadMidiFile(midiPath, &data);
  const long long lastSound = read ? LastSoundTick(data) : -1;  // -1: a file we cannot walk plays to its end
  std::vector<int> presets;
  const bool known = read && MidiFilePresets(data, &presets);
  if (MCIERROR error = LoadFluidSynth()) return error;
  if (MCIERROR error = StartSynthesizer(known ? &presets : nullptr)) return error;
  double gain = kDefaultGain;
  CurrentGain(&gain);  // as the synthesizer has it: the fade at the end lowers it, and it comes back

  // What the synthesizer plays goes into the WAV file as fast as the machine goes: rendered a period
  // at a time, as FluidSynth's file renderer does, so that the samples are its samples, and written
  // with libsndfile's conversion as it writes them, but many periods at once (a write of each
  // period, as the file renderer makes, took a tenth of the export's time).
  int periodSize = 64;
  double sampleRate = 44100;
  m_fluid.fluid_settings_getint(m_settings, "audio.period-size", &periodSize);
  m_fluid.fluid_settings_getnum(m_settings, "synth.sample-rate", &sampleRate);
  periodSize = std::max(periodSize, 1);
  fluid_player_t* player = m_fluid.new_fluid_player(m_synth);
  MCIERROR error = player ? LoadSoundFileLibrary() : MCIERR_SEQUENCER_FAILED;
  SNDFILE* file = nullptr;
  if (!error) {
    SF_INFO info = {};
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    errno = 0;
    if ((file = m_soundFile.sf_open(wavPath, SFM_WRITE, &info))) {
      // Samples beyond full scale are clipped, not wrapped round; the synthesizer's are -1 to 1.
      m_soundFile.sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
      m_soundFile.sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    } else {
      m_fileError = errno ? errno : EIO;  // the WAV file could not be opened, or its header not written
      error = MCIERR_FILE_NOT_SAVED;
    }
  }
  if (!error &&
      (m_fluid.fluid_player_add(player, midiPath) != FLUID_OK || m_fluid.fluid_player_play(player) != FLUID_OK))
    error = MCIERR_SEQUENCER_FAILED;
  if (!error) {
    constexpr int kPeriodsPerWrite = 256;
    std::vector<float> samples(static_cast<size_t>(2 * periodSize * kPeriodsPerWrite));
    int buffered = 0;  // periods rendered into `samples`, not written yet
    const auto write = [&] {
      const sf_count_t frames = static_cast<sf_count_t>(buffered) * periodSize;
      buffered = 0;
      errno = 0;
      if (m_soundFile.sf_writef_float(file, samples.data(), frames) == frames) return true;
      m_fileError = errno ? errno : EIO;
      error = MCIERR_FILE_NOT_SAVED;
      return false;
    };
    // The file ends with a closing rest, and the player waits a while after the last track has ended:
    // the WAV ends instead when the last note has died away, or a moment after its note-off when its
    // voice lingers below hearing, faded out over a last half second that also lets the reverb ring.
    const auto blocks = [&](int ms) { return static_cast<long long>(sampleRate * ms / 1000 / periodSize); };
    const long long releaseBlocks = blocks(kReleaseMs), fadeBlocks = std::max(blocks(kFadeMs), 1LL);
    long long afterBlocks = -1, fadeStart = -1;  // since the last note-off; since the fade began
    int block = 0;
    while (m_fluid.fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
      if (afterBlocks < 0 && lastSound >= 0 && m_fluid.fluid_player_get_current_tick(player) > lastSound)
        afterBlocks = 0;
      if (afterBlocks >= 0) {
        if (fadeStart < 0 && (afterBlocks >= releaseBlocks || m_fluid.fluid_synth_get_active_voice_count(m_synth) == 0))
          fadeStart = afterBlocks;
        if (fadeStart >= 0) {
          const long long faded = afterBlocks - fadeStart;
          if (faded >= fadeBlocks) break;
          m_fluid.fluid_synth_set_gain(m_synth, static_cast<float>(gain * (fadeBlocks - faded) / fadeBlocks));
        }
        ++afterBlocks;
      }
      float* period = samples.data() + static_cast<size_t>(2 * periodSize * buffered);
      m_fluid.fluid_synth_write_float(m_synth, periodSize, period, 0, 2, period, 1, 2);
      if (++buffered == kPeriodsPerWrite && !write()) break;
      if (progress && ++block % 256 == 0 && division > 0) {
        const long long quarterMicros = m_fluid.fluid_player_get_midi_tempo(player);
        const int total = m_fluid.fluid_player_get_total_ticks(player);
        const int tick = std::min(m_fluid.fluid_player_get_current_tick(player), total);
        progress(TicksToMs(tick, quarterMicros, division), TicksToMs(total, quarterMicros, division), context);
      }
    }
    if (!error && buffered > 0) write();
  }
  // Closing writes the header's lengths.
  errno = 0;
  if (file && m_soundFile.sf_close(file) != 0 && !error) {
    m_fileError = errno ? errno : EIO;
    error = MCIERR_FILE_NOT_SAVED;
  }
  if (player) m_fluid.delete_fluid_player(player);
  if (!error && file && !WavFileIsWhole(wavPath)) {
    m_fileError = ENOSPC;  // what leaves a closed file short of its header: the disk ran full
    error = MCIERR_FILE_NOT_SAVED;
  }
  SilenceSynthesizer();
  m_fluid.fluid_synth_set_gain(m_synth, static_cast<float>(gain));
  return error;
}

}  // namespace

namespace {

// Whether a closed WAV file holds all it says: the RIFF size is the file's, and the data chunk
// ends within it. A writer that ran out of room may have closed with a header written beforehand.
// A device or a pipe keeps nothing to be read back: what went to it went.
bool WavFileIsWhole(const char* path) {
  struct stat kind = {};
  if (stat(path, &kind) == 0 && !S_ISREG(kind.st_mode)) return true;
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  struct stat info = {};
  char header[12];
  bool whole = fstat(fileno(file), &info) == 0 && std::fread(header, 1, sizeof header, file) == sizeof header &&
               std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0 &&
               Little32(header + 4) + 8ull == static_cast<unsigned long long>(info.st_size);
  bool data = false;
  unsigned long long at = sizeof header;
  char chunk[8];
  while (whole && !data && std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
    const unsigned long long size = Little32(chunk + 4);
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
  const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  if (!c) return false;
  const double value = strtod_l(text, nullptr, c);
  freelocale(c);
  if (!(value >= kMinGain && value <= kMaxGain)) return false;
  *gain = value;
  return true;
}

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param) {
  return TheSequencer().SendCommand(device, message, flags, param);
}

SequencerProgress GetSequencerProgress() { return TheSequencer().Progress(); }

void SetSequencerCapture(const char* path, bool inMemory) { TheSequencer().SetCapture(path, inMemory); }

bool SequencerTakesMemory() { return TheSequencer().TakesMemory(); }

int SequencerFileError() { return TheSequencer().FileError(); }

std::string SequencerAudioFile() { return TheSequencer().AudioFile(); }

std::vector<std::string> ListAudioDrivers() { return TheSequencer().AudioDrivers(); }

BOOL mciGetErrorString(MCIERROR error, char* text, UINT size) { return TheSequencer().ErrorString(error, text, size); }

void SetSequencerGain(double gain) { TheSequencer().SetGain(gain); }

void PrepareSequencer() { TheSequencer().Prepare(); }

void WaitForSequencerPreparation() { TheSequencer().FinishPreparation(); }

void CloseSequencerOutput() { TheSequencer().CloseOutput(); }

void SetSequencerIdleClose(int ms) { TheSequencer().SetIdleClose(ms); }

SequencerOutputState GetSequencerOutputState() { return TheSequencer().OutputState(); }

MCIERROR RenderWavFile(const char* midiPath, const char* wavPath, WavProgress progress, void* context) {
  return TheSequencer().RenderWav(midiPath, wavPath, progress, context);
}
