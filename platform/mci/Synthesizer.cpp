// The synthesizer part: the library opened with dlopen on the first request that needs it, the
// settings, the synthesizer and its SoundFont, each made or loaded only when not there yet.
#include "Synthesizer.h"

#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FluidLibrary.h"
#include "SoundFontFiles.h"
#include "platform/os/Settings.h"

namespace {

constexpr const char* kLibrary = "libfluidsynth.so.3";
// FluidSynth's own library for sound files, loaded with it: the WAV files are written with it.
constexpr const char* kSoundFileLibrary = "libsndfile.so.1";

void AddDriver(void* data, const char*, const char* option) {
  auto* drivers = static_cast<std::vector<std::string>*>(data);
  if (option && *option && std::find(drivers->begin(), drivers->end(), option) == drivers->end())
    drivers->push_back(option);
}

}  // namespace

thread_local std::string* FluidErrorRoute::kept = nullptr;
thread_local std::atomic<bool>* FluidErrorRoute::outputFailed = nullptr;

const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::string SettingOrRemembered(const char* name, const char* key) {
  if (const char* value = Setting(name)) return value;
  return CurrentSettings().Value(key);
}

std::string SoundFontSetting() {
  std::string soundFont = SettingOrRemembered("NUV_SOUNDFONT", kSoundFontSetting);
  return soundFont.empty() ? DefaultSoundFont() : soundFont;
}

std::string FirstSoundFont(std::span<const char* const> candidates) {
  for (const char* candidate : candidates)
    if (access(candidate, R_OK) == 0) return candidate;
  return candidates.empty() ? std::string() : candidates.back();
}

std::string DefaultSoundFont() { return FirstSoundFont(kDefaultSoundFonts); }

namespace {

// The SoundFonts known by their file's name: what the player calls them, and their gain. MuseScore
// General's instruments are recorded some 1.6 dB softer than TimGM6mb's (the examples peak at −6.3 to
// −5.6 dBFS at 1.8, where TimGM6mb's peak at −4.5 to −4.1): at 2.2 they peak at −4.5 to −3.9.
struct KnownSoundFont {
  std::string_view fileStart;  // Debian's MuseScore_General.sf3 is MuseScore_General_Lite.sf3 or _HQ
  const char* name;
  double gain;
};
constexpr KnownSoundFont kKnownSoundFonts[] = {
    {"MuseScore_General", "MuseScore General", 2.2},
    {"TimGM6mb", "TimGM6mb", kDefaultGain},
};

// The name of the file `path` leads to, its links followed; of the path itself when it leads nowhere.
std::string FileName(const std::string& path) {
  std::string file = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    file = real;
    std::free(real);
  }
  return file.substr(file.find_last_of('/') + 1);
}

const KnownSoundFont* KnownSoundFontOf(const std::string& path) {
  const std::string file = FileName(path);
  for (const KnownSoundFont& known : kKnownSoundFonts)
    if (std::string_view(file).starts_with(known.fileStart)) return &known;
  return nullptr;
}

}  // namespace

std::string SoundFontName(const std::string& path) {
  const KnownSoundFont* known = KnownSoundFontOf(path);
  return known ? known->name : FileName(path);
}

std::string SequencerSoundFontName() { return SoundFontName(SoundFontSetting()); }

double SoundFontGain(const std::string& path) {
  const KnownSoundFont* known = KnownSoundFontOf(path);
  return known ? known->gain : kDefaultGain;
}

// FluidSynth's warnings and errors go to stderr with their control characters escaped as nuv-cli
// escapes names (\xNN; \t, \n, \r): a SoundFont's or a file's name from the environment cannot
// move the cursor or change the terminal.
void Synthesizer::LogFluidMessage(int level, const char* message, void* data) {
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
  static_cast<Synthesizer*>(data)->m_fluid.fluid_default_log_function(level, escaped.c_str(), nullptr);
}

// FluidSynth's errors still go to stderr. One while a device plays comes from its audio driver's
// thread and says the output failed; one in a request is kept to say why the request failed.
void Synthesizer::KeepFluidError(int level, const char* message, void* data) {
  Synthesizer& synth = *static_cast<Synthesizer*>(data);
  if (FluidErrorRoute::kept)
    *FluidErrorRoute::kept = message ? message : "";
  else if (FluidErrorRoute::outputFailed)
    FluidErrorRoute::outputFailed->store(true);
  else if (synth.outputWatched.load())
    synth.outputFailed.store(true);
  else
    synth.SayWhy(message);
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
void* Synthesizer::OpenLibrary(const char* name) {
  std::string why;
  void* library = OpenFluidLibrary(name, why);
  if (!library) {
    failedDevice = name;
    SayWhy(why.c_str());
  }
  return library;
}

MCIERROR Synthesizer::LoadFluidSynth() {
  if (m_fluidLoaded) return 0;
  void* library = OpenLibrary(kLibrary);
  if (!library) return MCIERR_CANNOT_LOAD_DRIVER;
  FluidApi api;
  NUV_FLUID_FUNCTIONS(NUV_FLUID_RESOLVE)
  m_fluid = api;
  m_fluidLoaded = true;
  m_setSampleRate = reinterpret_cast<SetSampleRateFunction>(FluidFunction(library, "fluid_synth_set_sample_rate"));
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
  m_fluid.fluid_set_log_function(FLUID_ERR, KeepFluidError, this);
  m_fluid.fluid_set_log_function(FLUID_PANIC, KeepFluidError, this);
  m_fluid.fluid_set_log_function(FLUID_WARN, LogFluidMessage, this);
  return 0;
}

// libsndfile came with libfluidsynth (FluidSynth writes its sound files with it), so opening it
// again only finds it.
MCIERROR Synthesizer::LoadSoundFileLibrary() {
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

std::string Synthesizer::CopySetting(const char* name) {
  char value[256] = "";
  m_fluid.fluid_settings_copystr(m_settings, name, value, sizeof value);
  return value;
}

bool Synthesizer::SetOrOwn(const char* name, const char* value, const std::string& own) {
  return m_fluid.fluid_settings_setstr(m_settings, name, value ? value : own.c_str()) == FLUID_OK;
}

// Its own choices are noted as it makes them.
bool Synthesizer::MakeSettings() {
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

std::vector<std::string> Synthesizer::AudioDrivers() {
  std::vector<std::string> drivers;
  if (LoadFluidSynth() != 0) return drivers;
  if (!MakeSettings()) return drivers;
  if (!m_ownDriver.empty()) drivers.push_back(m_ownDriver);
  m_fluid.fluid_settings_foreach_option(m_settings, "audio.driver", &drivers, AddDriver);
  return drivers;
}

// The gain of the program's own, else that of NUV_GAIN, else the SoundFont's. A NUV_GAIN that is no gain
// fails the open: a typing error must not play at a level nobody asked for.
MCIERROR Synthesizer::CurrentGain(double* gain) {
  if (m_gain >= 0) {
    *gain = m_gain;
  } else if (const char* setting = Setting("NUV_GAIN")) {
    if (!ParseGain(setting, gain)) {
      failedDevice = setting;
      SayWhy("");
      return MCIERR_OUTOFRANGE;
    }
  } else {
    *gain = SoundFontGain(SoundFontSetting());
  }
  return 0;
}

// FluidSynth reads a preset's samples when a channel chooses it, again after the piece has let it
// go, and starts voices on them even when that read failed (it crashed so when the file had been
// removed). So its SoundFont loader reads the files kept open for it (SoundFontFiles.h). With the
// presets known, a SoundFont not loaded yet is loaded as the part of them, for a press and a WAV
// rendering alike: one test of a SoundFont, whichever way it is heard.
MCIERROR Synthesizer::StartSynthesizer(const std::vector<int>* presets) {
  if (MCIERROR error = MakeSynthesizer()) return error;
  double gain = kDefaultGain;
  if (MCIERROR error = CurrentGain(&gain)) return error;
  m_fluid.fluid_synth_set_gain(m_synth, static_cast<float>(gain));
  if (MCIERROR error = LoadSoundFont(SoundFontSetting(), presets, presets != nullptr)) return error;
  // The piece's presets keep their samples once loaded, and so do the piano and the drum kit every
  // channel goes back to between pieces: FluidSynth would let them go and read them again at the next
  // press, which an SF3 decodes anew (a later press took 18 ms with MuseScore General, 0.5 ms so, and
  // 3.7 ms with TimGM6mb, 0.3 ms so). A SoundFont loaded anew starts with none kept.
  if (presets)
    for (int key : *presets) m_fluid.fluid_synth_pin_preset(m_synth, m_soundFontId, key / 128, key % 128);
  m_fluid.fluid_synth_pin_preset(m_synth, m_soundFontId, 0, 0);
  m_fluid.fluid_synth_pin_preset(m_synth, m_soundFontId, 128, 0);
  return 0;
}

bool Synthesizer::SetSampleRate(double rate) {
  if (!m_synth || !m_setSampleRate) return false;
  m_setSampleRate(m_synth, static_cast<float>(rate));
  return true;
}

MCIERROR Synthesizer::MakeSynthesizer() {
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
MCIERROR Synthesizer::LoadSoundFont(const std::string& soundFont, const std::vector<int>* presets, bool asPart) {
  // A SoundFont put in place of the loaded one, or written over it, is loaded anew: the samples
  // still to be read must come from the file as its tables were.
  const bool changed = m_soundFontId >= 0 && m_soundFontPath == soundFont && KeptSoundFontChanged(soundFont);
  const bool loaded = m_soundFontId >= 0 && m_soundFontPath == soundFont && !changed;
  if (loaded && (m_soundFontPart.empty() || (presets && std::includes(m_soundFontPart.begin(), m_soundFontPart.end(),
                                                                      presets->begin(), presets->end()))))
    return 0;
  // Another SoundFont, or the whole of a part: the new one first, so that the channels never find
  // themselves without one. The whole comes from the file the part was cut from.
  SayWhy("");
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
    failedDevice = soundFont;
    return MCIERR_NO_SOUNDFONT;
  }
  if (m_soundFontId >= 0) m_fluid.fluid_synth_sfunload(m_synth, m_soundFontId, 1);
  if (m_soundFontId >= 0 && m_soundFontPath != soundFont) ReleaseSoundFontFile(m_soundFontPath);
  m_soundFontId = id;
  m_soundFontPath = soundFont;
  m_soundFontPart = part ? *presets : std::vector<int>();
  return 0;
}

// Neither the programs and controllers of a piece nor any of its sound carry over. A reset ends the
// voices still held, but leaves those already released to ring out their release (up to seconds: a
// piano's last notes), which the next piece would begin with; their release is cut short instead
// and rendered here, unheard, and then the reverb and chorus they fed are cleared. The rendering
// takes a few blocks.
void Synthesizer::Silence() {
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
