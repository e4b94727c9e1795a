// The preparation: what a first open would do before its audio driver, ahead of it on a thread of
// its own. A SoundFont that is not there is left for the open to report.
#include "Preparation.h"

#include <unistd.h>

#include <system_error>

#include "AudioOutputs.h"

void Preparation::Begin() {
  if (m_begun || m_synth.Synth()) return;
  m_begun = true;
  m_thread = std::thread([this, soundFont = SoundFontSetting()] {
    std::string errors;  // what fails here is tried again and reported by the open
    FluidErrorRoute::kept = &errors;
    Prepare(soundFont);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_over = true;
    FluidErrorRoute::kept = nullptr;
  });
}

void Preparation::Prepare(const std::string& soundFont) {
  const bool made = m_synth.LoadFluidSynth() == 0 && m_synth.MakeSettings();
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
