// The audio outputs: FluidSynth's drivers started for a device, on OnAudio where the driver takes a
// callback, else on the synthesizer; the one kept between presses, and its idle closer.
#include "AudioOutputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "WavExport.h"
#include "platform/os/Settings.h"

namespace {

// Drivers whose own thread calls OnAudio and then writes to the sound server, waiting as it writes:
// kept between presses, that thread rests in OnAudio and hands over one period of silence every
// kRestingPeriod, instead of one every period (64 frames: 690 times a second, a fifth of a core
// with the server's share). The stream runs dry meanwhile, which the server plays as silence; the
// write tells soon enough when the server has gone. The next press wakes it at once. A new output
// does not rest before its first press. Drivers that call from a sound server's own real-time
// thread (JACK, PipeWire) must never be kept waiting, and a card run dry (ALSA, OSS) would be
// restarted at each write.
constexpr std::string_view kRestingDrivers[] = {"pulseaudio"};
constexpr std::chrono::milliseconds kRestingPeriod{100};

// Whether `driver` is one of `drivers`.
template <size_t N>
bool Among(const std::string_view (&drivers)[N], std::string_view driver) {
  return std::find(std::begin(drivers), std::end(drivers), driver) != std::end(drivers);
}

}  // namespace

// The synthesizer renders into the driver's buffers while a device plays through this output;
// before the player has begun, and between presses, they stay as the driver gave them, zeroed:
// silence. Called on the driver's thread, each buffer rendered whole or not at all.
int AudioOutputs::OnAudio(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
  auto* output = static_cast<AudioOutput*>(data);
  if (output->abandoned.load()) return FLUID_OK;
  output->taken.fetch_add(1);
  FluidErrorRoute::outputFailed = &output->failed;
  AudioOutputs* outputs = output->outputs;
  std::unique_lock<std::mutex> lock(outputs->m_renderMutex);
  if (output->resting)
    outputs->m_renderMoved.wait_for(lock, kRestingPeriod, [output] { return output->rendering || output->ending; });
  if (!output->rendering) return FLUID_OK;
  const FluidApi& fluid = outputs->m_synth.Fluid();
  fluid_synth_t* synth = outputs->m_synth.Synth();
  // A driver without buffers of its own for the effects gets them mixed into its output, as
  // new_fluid_audio_driver's rendering does.
  if (nfx == 0 && nout >= 2) {
    float* effects[4] = {out[0], out[1], out[0], out[1]};
    return fluid.fluid_synth_process(synth, len, 4, effects, nout, out);
  }
  return fluid.fluid_synth_process(synth, len, nfx, fx, nout, out);
}

std::string AudioOutputs::DriverSetting() {
  std::string driver = SettingOrRemembered("NUV_AUDIO_DRIVER", kAudioDriverSetting);
  m_synth.failedDevice = driver.empty() ? m_synth.OwnDriver() : driver;
  return driver;
}

// The settings of the audio driver `driver` (NUV_AUDIO_FILE for the file driver); false when
// FluidSynth has no such driver.
bool AudioOutputs::SetAudioOutput(const std::string& driver) {
  if (!m_synth.SetOrOwn("audio.driver", driver.empty() ? nullptr : driver.c_str(), m_synth.OwnDriver()) ||
      !m_synth.SetOrOwn("audio.file.name", Setting("NUV_AUDIO_FILE"), m_synth.OwnAudioFile()))
    return false;
  // The file driver writes WAV whatever the file's name ends in.
  m_synth.Fluid().fluid_settings_setstr(m_synth.Settings(), "audio.file.type", "wav");
  m_fileDriver = m_synth.CopySetting("audio.driver") == "file";
  return true;
}

// What an audio driver is made of, as the settings are now: FluidSynth's audio settings (the
// driver, its device or server, the period size and count, the sample format) and the sample rate.
// An output kept open plays the next press only while these are its own.
std::string AudioOutputs::OutputShape() {
  const FluidApi& fluid = m_synth.Fluid();
  fluid_settings_t* settings = m_synth.Settings();
  std::vector<std::string> names;
  fluid.fluid_settings_foreach(settings, &names, [](void* data, const char* name, int) {
    if (std::strncmp(name, "audio.", 6) == 0) static_cast<std::vector<std::string>*>(data)->emplace_back(name);
  });
  names.emplace_back("synth.sample-rate");
  std::string shape;
  for (const std::string& name : names) {
    char value[256] = "";
    int number = 0;
    double real = 0;
    switch (fluid.fluid_settings_get_type(settings, name.c_str())) {
      case FLUID_STR_TYPE: fluid.fluid_settings_copystr(settings, name.c_str(), value, sizeof value); break;
      case FLUID_INT_TYPE:
        fluid.fluid_settings_getint(settings, name.c_str(), &number);
        std::snprintf(value, sizeof value, "%d", number);
        break;
      case FLUID_NUM_TYPE:
        fluid.fluid_settings_getnum(settings, name.c_str(), &real);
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
std::unique_ptr<AudioOutput> AudioOutputs::StartCallbackOutput() {
  auto output = std::make_unique<AudioOutput>();
  output->outputs = this;
  output->callback = true;
  const std::string driver = m_synth.CopySetting("audio.driver");
  output->canRest = Among(kRestingDrivers, driver);
  output->shape = OutputShape();
  output->driver = m_synth.Fluid().new_fluid_audio_driver2(m_synth.Settings(), OnAudio, output.get());
  if (!output->driver) return nullptr;
  ++m_driversStarted;
  return output;
}

// For the file driver: its sound goes to a fresh file beside the one the setting names (FluidSynth
// opens it by the name the setting then holds). False, with the reason kept, when none can be made.
bool AudioOutputs::WriteBesideAudioFile(AudioOutput& output) {
  if (!m_fileDriver) return true;
  const std::string target = m_synth.CopySetting("audio.file.name");
  m_audioFile = target;
  m_fileError = 0;
  // A pipe is not waited on for a reader: the press would hang in the open until one came.
  if (!output.file.Begin(target, false)) {
    const int error = output.file.Error();
    m_synth.SayOwnWhy(error == ENXIO ? SequencerWhy::NoReader : SequencerWhy::NoFileBeside, target, error);
    return false;
  }
  return m_synth.Fluid().fluid_settings_setstr(m_synth.Settings(), "audio.file.name", output.file.TempPath().c_str()) ==
         FLUID_OK;
}

// A kept output whose sound server went away is closed and another started in its place, once:
// that one failing is the device's failing.
MCIERROR AudioOutputs::Start(std::unique_ptr<AudioOutput>& output) {
  const std::string driver = DriverSetting();
  m_synth.SayWhy("");
  m_synth.outputWatched.store(false);  // what FluidSynth says until it has started says why it did not
  std::unique_ptr<AudioOutput> idle = TakeKept();
  if (!SetAudioOutput(driver)) {
    End(std::move(idle));
    if (!m_synth.HasWhy()) m_synth.SayOwnWhy(SequencerWhy::NoSuchDriver);
    return MCIERR_NO_AUDIO_OUTPUT;
  }
  m_synth.outputFailed.store(false);
  if (idle && !idle->failed.load() && idle->shape == OutputShape()) {
    output = std::move(idle);
  } else {
    End(std::move(idle));
    m_synth.SayWhy("");
    output = StartCallbackOutput();
    if (!output && !m_synth.HasWhy()) {
      auto started = std::make_unique<AudioOutput>();
      started->outputs = this;
      if (WriteBesideAudioFile(*started) &&
          (started->driver = m_synth.Fluid().new_fluid_audio_driver(m_synth.Settings(), m_synth.Synth()))) {
        ++m_driversStarted;
        output = std::move(started);
      }
    }
  }
  m_synth.outputWatched.store(output != nullptr);
  return output ? 0 : MCIERR_NO_AUDIO_OUTPUT;
}

// Touches nothing the preparation writes. Drivers without such a callback ("file") are left for
// Start; so is a driver FluidSynth does not have, which Start then names.
void AudioOutputs::StartAhead(std::unique_ptr<AudioOutput>& output, std::string* why) {
  FluidErrorRoute::kept = why;
  if (SetAudioOutput(SettingOrRemembered("NUV_AUDIO_DRIVER", kAudioDriverSetting))) {
    m_synth.outputFailed.store(false);
    output = StartCallbackOutput();
    m_synth.outputWatched.store(output != nullptr);
  } else {
    why->clear();  // no such driver: Start says so
  }
  FluidErrorRoute::kept = nullptr;
}

bool AudioOutputs::HasKept() {
  std::lock_guard<std::mutex> lock(m_idleMutex);
  return m_idle != nullptr;
}

void AudioOutputs::BeginRendering(AudioOutput* output) {
  if (output && output->callback) {
    std::lock_guard<std::mutex> lock(m_renderMutex);
    output->rendering = true;
  }
  m_renderMoved.notify_all();
}

// The file driver renders the synthesizer itself: it ends before the player goes.
void AudioOutputs::Pause(std::unique_ptr<AudioOutput>& output, bool played) {
  if (output && !output->callback) {
    if (!played || m_synth.outputFailed.load()) output->file.Abandon();
    End(std::exchange(output, nullptr));
  }
  if (output) {
    std::lock_guard<std::mutex> lock(m_renderMutex);
    output->rendering = false;
    output->resting = output->canRest;
  }
}

void AudioOutputs::Release(std::unique_ptr<AudioOutput> output) {
  if (output && !output->failed.load() && !m_synth.outputFailed.load())
    Keep(std::move(output));
  else
    End(std::move(output));
}

void AudioOutputs::End(std::unique_ptr<AudioOutput> output) {
  if (!output || !output->driver) return;
  if (output->callback) {
    {
      std::lock_guard<std::mutex> lock(m_renderMutex);
      output->ending = true;  // a resting OnAudio returns, and its thread ends
    }
    m_renderMoved.notify_all();
    EndCallbackDriver(std::move(output));
    return;
  }
  m_synth.Fluid().delete_fluid_audio_driver(output->driver);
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

// Ending a driver waits for its thread, which may be stuck in a write to a device that no longer
// answers (a sound server stopped): the end is waited for kStuckMs at most, and otherwise left to
// finish on a thread of its own whenever that write comes back, which then lets the output go.
// Neither a press nor the program's end waits on a device that stopped.
void AudioOutputs::EndCallbackDriver(std::unique_ptr<AudioOutput> output) {
  struct Ending {
    std::mutex mutex;
    std::condition_variable moved;
    bool over = false;
  };
  auto ending = std::make_shared<Ending>();
  const auto deleteDriver = m_synth.Fluid().delete_fluid_audio_driver;
  output->abandoned.store(true);
  AudioOutput* left = output.release();
  const auto end = [left, ending, deleteDriver] {
    std::string errors;  // what FluidSynth says as the driver ends is nobody's request's
    FluidErrorRoute::kept = &errors;
    deleteDriver(left->driver);
    delete left;
    FluidErrorRoute::kept = nullptr;
    std::lock_guard<std::mutex> lock(ending->mutex);
    ending->over = true;
    ending->moved.notify_all();
  };
  try {
    std::thread(end).detach();
  } catch (const std::system_error&) {
    end();  // no thread to be had: ended here, as before
    return;
  }
  std::unique_lock<std::mutex> lock(ending->mutex);
  ending->moved.wait_for(lock, std::chrono::milliseconds(kStuckMs), [&ending] { return ending->over; });
}

// The output waits for the next press from now on; the closer, started with the first one kept,
// ends it once it has waited m_idleClose.
void AudioOutputs::Keep(std::unique_ptr<AudioOutput> output) {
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
  End(std::move(before));
}

std::unique_ptr<AudioOutput> AudioOutputs::TakeKept() {
  std::lock_guard<std::mutex> lock(m_idleMutex);
  return std::move(m_idle);
}

// The closer's thread: ends the kept output once it has been idle for m_idleClose. The driver is
// ended outside the lock (a sound server's stream can take a while to close), so that an open
// meanwhile need not wait for it; it starts an output of its own.
void AudioOutputs::CloseWhenIdle() {
  std::string errors;  // what FluidSynth says as a kept output closes is nobody's request's
  FluidErrorRoute::kept = &errors;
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
    End(std::move(idle));
    lock.lock();
  }
  FluidErrorRoute::kept = nullptr;
}

void AudioOutputs::CloseKept() {
  {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    m_closerEnds = true;
  }
  m_idleMoved.notify_all();
  if (m_closer.joinable()) m_closer.join();
  End(TakeKept());
}

void AudioOutputs::SetIdleClose(int ms) {
  {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    m_idleClose = ms < 0 ? kIdleClose : std::chrono::milliseconds(ms);
  }
  m_idleMoved.notify_all();
}

SequencerOutputState AudioOutputs::State() {
  std::lock_guard<std::mutex> lock(m_idleMutex);
  return {m_driversStarted.load(), m_idle != nullptr, m_idle && m_idle->failed.load()};
}
