// The preparation: what a first open would do before its audio driver, ahead of it on a thread of
// its own. A SoundFont that is not there is left for the open to report.
#include "Preparation.h"

#include <unistd.h>

#include <optional>
#include <system_error>

#include "AudioOutputs.h"
#include "FaultedHeap.h"
#include "platform/os/Settings.h"

namespace {

// What the synthesizer and the tables of a press's few presets take of the heap as they are made
// (TimGM6mb: under 5 MiB). The whole SoundFont's tables, loaded when no press waits, map the rest as
// they load: writing more pages beside the dlopen makes the dlopen itself longer.
constexpr size_t kSynthesizerHeapBytes = size_t{5} << 20;

}  // namespace

void Preparation::Begin() {
  if (m_begun || m_synth.Synth()) return;
  m_begun = true;
  // A press through a driver started ahead of the synthesizer waits for the library, its settings
  // and the driver; one through a driver without a callback waits for the synthesizer too.
  const bool synthesizerFirst = TakesNoCallback(SettingOrRemembered("NUV_AUDIO_DRIVER", kAudioDriverSetting));
  m_thread = std::thread([this, soundFont = SoundFontSetting(), synthesizerFirst] {
    std::string errors;  // what fails here is tried again and reported by the open
    FluidErrorRoute::kept = &errors;
    Prepare(soundFont, synthesizerFirst);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_over = true;
    FluidErrorRoute::kept = nullptr;
  });
}

void Preparation::Prepare(const std::string& soundFont, bool synthesizerFirst) {
  // While the library loads, another thread maps in the memory the synthesizer and the
  // SoundFont's tables are then made in: where the synthesizer comes before the sound. Otherwise
  // the writer would only make the dlopen longer, and with it the driver's start.
  std::optional<FaultedHeap> heap;
  if (synthesizerFirst) heap.emplace(kSynthesizerHeapBytes);
  const bool made = m_synth.LoadFluidSynth() == 0 && m_synth.MakeSettings();
  if (heap) heap->Release();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settingsMade = made;
    m_over = !made;
  }
  m_moved.notify_all();
  if (!made || m_synth.MakeSynthesizer() != 0 || access(soundFont.c_str(), R_OK) != 0) return;
  // A press that came meanwhile waits for this: only the presets its file chooses are loaded
  // for it, and the rest of the SoundFont once it is over.
  std::vector<int> presets;
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    known = m_pressPosted && m_pressPresetsKnown;
    if (known) presets = m_pressPresets;
  }
  m_synth.LoadSoundFont(soundFont, known ? &presets : nullptr, known);
}

void Preparation::PostPress(bool known, const std::vector<int>& presets) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pressPosted = true;
  m_pressPresetsKnown = known;
  m_pressPresets = presets;
}

bool Preparation::WaitForSettings() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_moved.wait(lock, [this] { return m_settingsMade || m_over; });
  return m_settingsMade && !m_over;
}

// Every request waits for it, as for the preparation; what fails is left for the open that needs it.
void Preparation::CompleteSoundFont() {
  if (!m_synth.PartLoaded() || m_thread.joinable()) return;
  {
    // A part is loaded: the library and its settings are there, whether or not a preparation made
    // them (a first press loads its part too), and a press meanwhile need not wait for them.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_over = false;
    m_settingsMade = true;
  }
  try {
    m_thread = std::thread([this] {
      std::string errors;
      FluidErrorRoute::kept = &errors;
      m_synth.LoadSoundFont(m_synth.SoundFontPath(), nullptr);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_over = true;
        FluidErrorRoute::kept = nullptr;
      }
      m_moved.notify_all();
    });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_over = true;  // no thread to be had: the open that needs the rest loads it
  }
}

void Preparation::Finish() {
  if (m_thread.joinable()) m_thread.join();
}
