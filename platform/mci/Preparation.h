// The sequencer made ready ahead of its first press, on a thread of its own: FluidSynth's library,
// its settings, the synthesizer and the SoundFont of the settings as they are now, so that a first
// press sounds as soon as a later one. A press made meanwhile has it load only the SoundFont's
// presets its file chooses (a part, SoundFontFiles.h); the rest follows once that device is
// closed, on the same thread. Without this part every request makes what it needs itself.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Synthesizer.h"

class Preparation {
 public:
  explicit Preparation(Synthesizer& synth) : m_synth(synth) {}

  // Begins it, once a run, unless the synthesizer is there already.
  void Begin();
  // Waits until what was begun, if anything, has finished. Every request that reads or makes what
  // it makes waits for this first.
  void Finish();
  bool Running() const { return m_thread.joinable(); }
  // A press came while it runs: the presets its file chooses (`known`: they could be told).
  void PostPress(bool known, const std::vector<int>& presets);
  // Waits until the library and its settings are there while the rest is still under way: true
  // then (an open may start its audio driver meanwhile), false when it has finished or given up.
  bool WaitForSettings();
  // After a device that played on part of the SoundFont, the whole is loaded on a thread of its
  // own, so that a later piece with other instruments need not wait for it at its press.
  void CompleteSoundFont();

 private:
  void Prepare(const std::string& soundFont);

  Synthesizer& m_synth;
  std::thread m_thread;
  bool m_begun = false;  // begun once, and not again
  // Told once the library and the settings are there (m_settingsMade), and once it has finished
  // or given up (m_over).
  std::mutex m_mutex;
  std::condition_variable m_moved;
  bool m_settingsMade = false, m_over = false;
  bool m_pressPosted = false, m_pressPresetsKnown = false;
  std::vector<int> m_pressPresets;
};
