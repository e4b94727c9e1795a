// The MIDI player: the device's requests, and how far it has got.
#include "MidiPlayer.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "MidiEvents.h"
#include "Preparation.h"

MCIERROR MidiPlayer::Open(DWORD_PTR flags, MCI_OPEN_PARMS* open) {
  constexpr DWORD_PTR kNeeded = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT;
  if (!open || (flags & kNeeded) != kNeeded || !open->lpstrDeviceType || !open->lpstrElementName)
    return MCIERR_MISSING_PARAMETER;
  if (flags & ~kNeeded) return MCIERR_UNSUPPORTED_FUNCTION;
  if (strcasecmp(open->lpstrDeviceType, "sequencer") != 0) return MCIERR_INVALID_DEVICE_NAME;
  if (m_device.id) return MCIERR_DEVICE_OPEN;

  MidiTiming timing;
  if (MCIERROR error = ReadTiming(open->lpstrElementName, &timing)) return error;
  m_device.element = open->lpstrElementName;
  m_device.division = timing.division;
  m_device.quarterMicros = timing.quarterMicros;
  m_device.tempos = std::move(timing.tempos);
  m_device.lastTick = timing.lastTick;
  if (MCIERROR error = StartSound()) {
    Stop();
    return error;
  }
  if (++m_lastId == 0) ++m_lastId;
  m_device.id = m_lastId;
  open->wDeviceID = m_device.id;
  return 0;
}

// The synthesizer, the player and the audio output of the open device. While the preparation still
// makes the synthesizer and loads the SoundFont, an audio driver need not wait for them (a sound
// server's connection and stream take longer than the SoundFont here): it starts at once on
// OnAudio, which plays silence until the open has all it needs. Not so when the library or its
// settings did not come, nor when an output is kept from the press before (the SoundFont's rest
// loading since): AudioOutputs::Start plays through that one again.
MCIERROR MidiPlayer::StartSound() {
  const bool preparing = m_preparation && m_preparation->Running();
  // The presets the file chooses: a SoundFont not loaded yet is loaded as the part of them, as for
  // a WAV rendering, so that a SoundFont plays when it renders and fails alike. (While the
  // preparation runs, it alone reads and writes the SoundFont's state.)
  std::vector<int> presets;
  m_device.read = ReadMidiFile(m_device.element.c_str(), &m_device.data);
  const bool known = m_device.read && MidiFilePresets(m_device.data, &presets);
  if (preparing) m_preparation->PostPress(known, presets);
  std::string driverError;
  if (preparing && !m_outputs.HasKept() && m_preparation->WaitForSettings())
    m_outputs.StartAhead(m_device.output, &driverError);
  if (m_preparation) m_preparation->Finish();
  MCIERROR error = m_synth.LoadFluidSynth();
  if (!error) error = m_synth.StartSynthesizer(known ? &presets : nullptr);
  if (!error) error = MakePlayer();
  if (error || m_device.output) return error;  // one started ahead renders once the player has begun
  // The file driver renders the synthesizer on a thread of its own from its start: started by the
  // play request, after the player, its file begins where the piece does, however long the open
  // and the play request took between them.
  if (driverError.empty() && m_outputs.DriverSetting() == "file") {
    m_device.outputAtPlay = true;
    return 0;
  }
  if (driverError.empty()) return m_outputs.Start(m_device.output);
  // The driver started ahead failed: said as Start says it, and not tried twice.
  m_outputs.DriverSetting();
  m_synth.SayWhy(driverError.c_str());
  return MCIERR_NO_AUDIO_OUTPUT;
}

MCIERROR MidiPlayer::Status(DWORD_PTR flags, MCI_STATUS_PARMS* status) {
  if (!status || !(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
  if (flags & ~DWORD_PTR{MCI_STATUS_ITEM}) return MCIERR_UNSUPPORTED_FUNCTION;
  if (status->dwItem != MCI_SEQ_STATUS_PORT) return MCIERR_UNSUPPORTED_FUNCTION;
  status->dwReturn = 0;  // one output: our synthesizer
  return 0;
}

// The device's player, with its file, made before its audio driver starts: a driver that renders
// the synthesizer on a thread of its own ("file") calls the players' timers from its start, and a
// player made while it runs would join their list under it. The file is the one the player plays,
// with the beats of SetBeats added; as written when it cannot take them. Made here, it takes none
// of the time between the sound's start and the piece's.
MCIERROR MidiPlayer::MakePlayer() {
  const FluidApi& fluid = m_synth.Fluid();
  m_device.player = fluid.new_fluid_player(m_synth.Synth());
  if (!m_device.player) return MCIERR_SEQUENCER_FAILED;
  fluid.fluid_player_set_tick_callback(m_device.player, OnTick, this);
  fluid.fluid_player_set_playback_callback(m_device.player, OnEvent, this);
  std::string played;
  const bool wanted = !m_beats.click.empty() || m_beats.countInTicks > 0;
  const bool added = wanted && m_device.read && BuildPlayedFile(m_device.data, m_beats, &played);
  m_countInAt.store(added ? std::max(m_beats.countInAt, 0) : 0);
  m_countInTicks.store(added ? std::max(m_beats.countInTicks, 0) : 0);
  if ((added ? fluid.fluid_player_add_mem(m_device.player, played.data(), played.size())
             : fluid.fluid_player_add(m_device.player, m_device.element.c_str())) == FLUID_OK) {
    SetUpClick();
    return 0;
  }
  fluid.delete_fluid_player(std::exchange(m_device.player, nullptr));
  return MCIERR_SEQUENCER_FAILED;
}

// The click's channel: General MIDI's drum kit, at the click's volume.
void MidiPlayer::SetUpClick() {
  const FluidApi& fluid = m_synth.Fluid();
  fluid.fluid_synth_set_channel_type(m_synth.Synth(), kClickChannel, CHANNEL_TYPE_DRUM);
  fluid.fluid_synth_program_change(m_synth.Synth(), kClickChannel, 0);
  fluid.fluid_synth_cc(m_synth.Synth(), kClickChannel, 7, m_clickVolume.load() * 127 / 100);
}

void MidiPlayer::SetClick(bool on, int volume) {
  m_click.store(on);
  m_clickVolume.store(std::clamp(volume, 0, 100));
  if (m_device.player) SetUpClick();
}

int MidiPlayer::PlayedTick(int fileTick) const {
  return fileTick >= m_countInAt.load() ? fileTick + m_countInTicks.load() : fileTick;
}

int MidiPlayer::FileTick(int playedTick) const {
  const int at = m_countInAt.load();
  return playedTick < at ? playedTick : std::max(playedTick - m_countInTicks.load(), at);
}

int MidiPlayer::PassStart() const {
  const int from = m_fromTick.load();
  return m_countInTicks.load() > 0 && from == m_countInAt.load() ? from : PlayedTick(from);
}

MCIERROR MidiPlayer::Play(DWORD_PTR flags, MCI_PLAY_PARMS* play) {
  if (flags & ~DWORD_PTR{MCI_NOTIFY}) return MCIERR_UNSUPPORTED_FUNCTION;
  // A notification needs a window to go to. None is sent: no window of the program answers it,
  // and whoever waits for the end asks GetSequencerProgress.
  if ((flags & MCI_NOTIFY) && !play) return MCIERR_MISSING_PARAMETER;
  if (!m_device.player) return MCIERR_SEQUENCER_FAILED;
  const FluidApi& fluid = m_synth.Fluid();
  // The span and the speed are the player's before its first event.
  m_pass.store(0);
  m_ended.store(false);
  m_paused.store(false);
  ApplySpeed(m_speed.load());
  if (const int start = PassStart(); start > 0 && fluid.fluid_player_seek(m_device.player, start) != FLUID_OK)
    return MCIERR_SEQUENCER_FAILED;
  if (fluid.fluid_player_play(m_device.player) != FLUID_OK) return MCIERR_SEQUENCER_FAILED;
  if (std::exchange(m_device.outputAtPlay, false)) {
    if (MCIERROR error = m_outputs.Start(m_device.output)) {
      fluid.fluid_player_stop(m_device.player);
      return error;
    }
  }
  m_device.played = true;
  m_outputs.BeginRendering(m_device.output.get());
  return 0;
}

// Stops the sound; an output on OnAudio stays open, silent, for the next press, unless its device
// went away.
void MidiPlayer::Stop() {
  m_synth.outputWatched.store(false);
  const bool sounded = m_device.output || m_device.player;
  std::unique_ptr<AudioOutput> output = std::move(m_device.output);
  m_outputs.Pause(output, m_device.played);
  if (m_device.player) m_synth.Fluid().delete_fluid_player(m_device.player);
  if (sounded) m_synth.Silence();
  m_outputs.Release(std::move(output));
  m_device = Device();
  SetSpan(SequencerSpan());
  m_beats = SequencerBeats();
  m_countInAt.store(0);
  m_countInTicks.store(0);
  m_pass.store(0);
  m_ended.store(false);
  m_paused.store(false);
}

MCIERROR MidiPlayer::Close(DWORD_PTR flags) {
  if (flags) return MCIERR_UNSUPPORTED_FUNCTION;
  Stop();
  if (m_preparation) m_preparation->CompleteSoundFont();
  return 0;
}

long long MidiPlayer::NowMs() const {
  if (m_clock) return m_clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A driver on OnAudio asks for a buffer every period while its device takes the sound. When none
// has come for kStuckMs the device has stopped (a sound server that no longer answers, its thread
// waiting in a write that does not return): the piece ends there, the driver is not kept, and the
// failure names it. Watched at each look at the progress, on the clock of SetSequencerClock.
bool MidiPlayer::WatchOutput() {
  AudioOutput* output = m_device.output.get();
  if (m_device.stuck) return true;
  if (!output || !output->callback || !m_device.played) return false;
  const long long taken = output->taken.load(), now = NowMs();
  if (taken != m_device.watchedTaken) {
    m_device.watchedTaken = taken;
    m_device.watchedSince = now;
    return false;
  }
  if (now - m_device.watchedSince < kStuckMs) return false;
  m_device.stuck = true;
  output->failed.store(true);
  m_synth.failedDevice = m_synth.CopySetting("audio.driver");
  m_synth.SayOwnWhy(SequencerWhy::Stuck);
  return true;
}

SequencerProgress MidiPlayer::Progress() {
  SequencerProgress progress = {false, 0, 0, 0, 0};
  if (!m_device.id || !m_device.player) return progress;
  if (m_synth.outputFailed.load() || (m_device.output && m_device.output->failed.load() && !m_device.stuck))
    progress.failure = m_outputs.FileDriver() ? OutputFailure::File : OutputFailure::Device;
  // The player runs on after the last event while the notes die away; the piece is over at its
  // last event. Before the player has read the file its length is 0, and so while it reads its
  // tracks: the tempo track ends at the last change of tempo, long before the music.
  const FluidApi& fluid = m_synth.Fluid();
  int total = FileTick(fluid.fluid_player_get_total_ticks(m_device.player));
  if (total < m_device.lastTick) total = 0;
  const int tick = std::min(FileTick(fluid.fluid_player_get_current_tick(m_device.player)), total);
  // Held where it is, the piece is not over; at the end of its span's last pass, it is.
  const bool paused = m_paused.load();
  progress.playing = !m_ended.load() &&
                     (paused || fluid.fluid_player_get_status(m_device.player) == FLUID_PLAYER_PLAYING) &&
                     (total == 0 || tick < total);
  progress.paused = paused && progress.playing;
  progress.pass = m_pass.load();
  if (progress.failure == OutputFailure::None && (progress.playing || m_device.stuck) && WatchOutput())
    progress.failure = OutputFailure::Stuck;
  progress.tick = std::max(tick, 0);
  progress.totalTicks = total;
  if (m_device.division > 0) {
    // Ticks turn into time through the file's tempo map, read at the open: the player knows a
    // tempo only once it has played it (before, it gives the default of 120 to the quarter). Before
    // a file's first tempo it plays at the player's current one.
    long long quarterMicros = m_device.quarterMicros;
    if (quarterMicros <= 0) quarterMicros = fluid.fluid_player_get_midi_tempo(m_device.player);
    if (quarterMicros <= 0) quarterMicros = 500000;
    progress.elapsedMs = TicksToMs(tick, m_device.tempos, quarterMicros, m_device.division);
    progress.totalMs = TicksToMs(total, m_device.tempos, quarterMicros, m_device.division);
  }
  return progress;
}

void MidiPlayer::SetSpan(const SequencerSpan& span) {
  m_fromTick.store(std::max(span.fromTick, 0));
  m_toTick.store(span.toTick);
  m_passes.store(std::max(span.passes, 0));
  m_speedStep.store(span.speedStep);
}

void MidiPlayer::ApplySpeed(double percent) {
  m_speed.store(percent);
  if (m_device.player)
    m_synth.Fluid().fluid_player_set_tempo(m_device.player, FLUID_PLAYER_TEMPO_INTERNAL, percent / 100.0);
}

void MidiPlayer::SetSpeed(double percent) {
  ApplySpeed(std::clamp(percent, static_cast<double>(kMinSpeed), static_cast<double>(kMaxSpeed)));
}

void MidiPlayer::SetMutedChannels(unsigned channels) {
  const unsigned newlyMuted = channels & ~m_muted.exchange(channels);
  if (!m_device.player) return;
  for (int channel = 0; channel < 16; ++channel)
    if (newlyMuted >> channel & 1u) m_synth.Fluid().fluid_synth_all_notes_off(m_synth.Synth(), channel);
}

bool MidiPlayer::Seek(int tick) {
  if (!m_device.player || !m_device.played || m_ended.load()) return false;
  const FluidApi& fluid = m_synth.Fluid();
  if (fluid.fluid_player_seek(m_device.player, PlayedTick(std::max(tick, 0))) != FLUID_OK) return false;
  fluid.fluid_synth_all_notes_off(m_synth.Synth(), -1);  // what sounded before the jump ends with it
  return true;
}

// FluidSynth's player keeps its place when stopped, and plays on from there.
bool MidiPlayer::Pause(bool pause) {
  if (!m_device.player || !m_device.played || m_ended.load()) return false;
  if (pause == m_paused.load()) return true;
  const FluidApi& fluid = m_synth.Fluid();
  if (pause) {
    m_paused.store(true);
    return fluid.fluid_player_stop(m_device.player) == FLUID_OK;
  }
  if (fluid.fluid_player_play(m_device.player) != FLUID_OK) return false;
  m_paused.store(false);
  return true;
}

// At the span's end: the next pass, a little faster or slower where the span says so, or the end.
int MidiPlayer::OnTick(void* data, int tick) {
  auto* self = static_cast<MidiPlayer*>(data);
  const int to = self->m_toTick.load();
  if (to < 0 || tick < self->PlayedTick(to) || self->m_ended.load()) {
    self->m_jumping.store(false);
    return FLUID_OK;
  }
  const FluidApi& fluid = self->m_synth.Fluid();
  const int pass = self->m_pass.load() + 1;
  const int passes = self->m_passes.load();
  if (passes == 0 || pass < passes) {
    self->m_pass.store(pass);
    if (const int step = self->m_speedStep.load(); step != 0) self->SetSpeed(self->m_speed.load() + step);
    // A note held over the span's end would sound on through the next pass.
    fluid.fluid_synth_all_notes_off(self->m_synth.Synth(), -1);
    self->m_jumping.store(true);
    return fluid.fluid_player_seek(self->m_device.player, self->PassStart());
  }
  self->m_pass.store(pass);
  self->m_ended.store(true);
  return fluid.fluid_player_stop(self->m_device.player);
}

// The notes of a muted channel are held back; everything else (its controllers, its bends, its
// notes' ends) goes on, so that the channel is as it should be when it is heard again. So are the
// notes the player reaches at the span's end, or past it, in the block it gets there: they belong
// to the bar after the span, and the jump back would cut them at once. (The jump's own notes come
// while the player's tick is still the one past the end.)
int MidiPlayer::OnEvent(void* data, fluid_midi_event_t* event) {
  auto* self = static_cast<MidiPlayer*>(data);
  const FluidApi& fluid = self->m_synth.Fluid();
  constexpr int kNoteOn = 0x90;
  const int channel = fluid.fluid_midi_event_get_channel(event);
  const int to = self->m_toTick.load();
  if (fluid.fluid_midi_event_get_type(event) == kNoteOn && to >= 0 && !self->m_jumping.load() &&
      fluid.fluid_player_get_current_tick(self->m_device.player) >= self->PlayedTick(to))
    return FLUID_OK;
  if (channel >= kCountInStrokeChannel) return self->SendAdded(event, channel);
  if (fluid.fluid_midi_event_get_type(event) == kNoteOn && (self->m_muted.load() >> channel & 1u)) return FLUID_OK;
  return fluid.fluid_synth_handle_midi_event(self->m_synth.Synth(), event);
}

// The count-in sounds whatever is muted; the click, while it is on.
int MidiPlayer::SendAdded(fluid_midi_event_t* event, int channel) {
  const FluidApi& fluid = m_synth.Fluid();
  const int type = fluid.fluid_midi_event_get_type(event);
  const int key = fluid.fluid_midi_event_get_key(event);
  const int velocity = fluid.fluid_midi_event_get_velocity(event);
  const int to = channel == kCountInStrokeChannel ? kPercussionChannel : kClickChannel;
  if (type == 0x80 || (type == 0x90 && velocity == 0))
    fluid.fluid_synth_noteoff(m_synth.Synth(), to, key);
  else if (type == 0x90 && (channel != kClickChannel || m_click.load()))
    fluid.fluid_synth_noteon(m_synth.Synth(), to, key, velocity);
  return FLUID_OK;
}
