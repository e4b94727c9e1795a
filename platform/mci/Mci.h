// The MCI sequencer device, as the program uses it: open a MIDI file on the device type "sequencer",
// ask for its output port, play it, close it. Ours plays through FluidSynth, which is opened with
// dlopen on the first open request, so that a run that never plays pays nothing for the audio stack.
// The requests go to the sequencer's parts behind this facade (Mci.cpp), one of each for the run.
//
// Settings, read at each open from the environment, or where it has none from the user's settings
// (platform/os/Settings.h) under the key in brackets:
//   NUV_SOUNDFONT     [audio/soundfont] the General MIDI SoundFont; default the first installed
//                     of kDefaultSoundFonts. It is loaded once and kept for the rest of the run while
//                     the setting stays.
//   NUV_AUDIO_DRIVER  [audio/driver] FluidSynth's audio driver ("pulseaudio", "alsa", "jack", ...);
//                     unset or empty: FluidSynth's own choice. "file" writes the sound as WAV to
//                     NUV_AUDIO_FILE.
//   NUV_AUDIO_FILE    the WAV file of the "file" driver; unset or empty: FluidSynth's default name.
//   NUV_GAIN          the synthesizer's gain, a number from 0 to 10 (see SetSequencerGain).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Afx.h"

constexpr const char* kSoundFontSetting = "audio/soundfont";
constexpr const char* kAudioDriverSetting = "audio/driver";
// The SoundFonts played with when no setting names one, the best first: MuseScore's General SoundFont
// (the name its Debian packages give it, the small one and the larger ones alike), else Debian's
// alternative for a General MIDI SoundFont, TimGM6mb as scripts/setup installs it.
inline constexpr const char* kDefaultSoundFonts[] = {"/usr/share/sounds/sf3/MuseScore_General.sf3",
                                                     "/usr/share/sounds/sf2/default-GM.sf2"};
// The first of `candidates` that can be read; the last when none can (the one a failure then names).
std::string FirstSoundFont(std::span<const char* const> candidates);
// The SoundFont played with when no setting names one: the first installed of kDefaultSoundFonts.
std::string DefaultSoundFont();
// The SoundFont of `path` as the player names it: a known one's own name (TimGM6mb, MuseScore
// General), else its file's name; the file a link leads to, so that Debian's default-GM.sf2 is named
// by what it is.
std::string SoundFontName(const std::string& path);
// The name of the SoundFont the settings have the sequencer play with now.
std::string SequencerSoundFontName();

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

// Commands.
constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_STATUS = 0x0814;

// Flags.
constexpr DWORD MCI_NOTIFY = 0x0001;
constexpr DWORD MCI_OPEN_ELEMENT = 0x0200;
constexpr DWORD MCI_OPEN_TYPE = 0x2000;
constexpr DWORD MCI_STATUS_ITEM = 0x0100;

// Status items.
constexpr DWORD MCI_SEQ_STATUS_PORT = 0x4003;

// Error codes: every failed request returns one of these, never 0.
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 2;     // no device open with this id
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 3;   // a device type other than "sequencer"
constexpr MCIERROR MCIERR_DEVICE_OPEN = MCIERR_BASE + 4;           // the sequencer is open already
constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 5;     // a flag or parameter block missing
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 6;  // a flag or status item we don't know
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 7;        // the element can't be read
constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 8;          // the element is no MIDI file
constexpr MCIERROR MCIERR_FILE_NOT_SAVED = MCIERR_BASE + 9;        // a file can't be written
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;   // libfluidsynth or a symbol of it missing
constexpr MCIERROR MCIERR_NO_SYNTHESIZER = MCIERR_BASE + 11;       // FluidSynth made no synthesizer
constexpr MCIERROR MCIERR_NO_SOUNDFONT = MCIERR_BASE + 12;         // the SoundFont did not load
constexpr MCIERROR MCIERR_NO_AUDIO_OUTPUT = MCIERR_BASE + 13;      // no audio driver could be started
constexpr MCIERROR MCIERR_SEQUENCER_FAILED = MCIERR_BASE + 14;     // the player did not start
constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;           // NUV_GAIN is no gain

// Parameter blocks: the fields the program fills or reads.
struct MCI_OPEN_PARMS {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;     // returned by the open request
  LPCTSTR lpstrDeviceType;   // "sequencer"
  LPCTSTR lpstrElementName;  // the MIDI file
};

struct MCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;  // returned
  DWORD dwItem;
};

struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;  // the window to notify with MCI_NOTIFY
};

// Sends a command to a device; `param` points to the command's parameter block. 0 on success.
// MCI_OPEN (device 0): MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, type "sequencer"; the id comes back in the block.
// MCI_STATUS: MCI_STATUS_ITEM with MCI_SEQ_STATUS_PORT; the port comes back in dwReturn.
// MCI_PLAY: plays the whole file from its start and returns at once; the music goes on by itself.
// MCI_CLOSE: stops the sound and releases the file; no flags, no block.
MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param);

// Makes the sequencer ready for its first play ahead of it, on a thread of its own: FluidSynth's
// library, the synthesizer and the SoundFont of the settings as they are now, so that a first
// press sounds as soon as a later one. Done once a run. Every request waits for it to finish
// first; what fails in it is tried again and reported by the open that needs it. An open made
// while it runs has it load only the SoundFont's presets that its file chooses; the whole SoundFont
// follows once that device is closed, in the same way.
void PrepareSequencer();
// Waits until the preparation begun, if any, has finished. The program must before it exits: the
// libraries the preparation loads have exit handlers of their own, which exit would run under it.
void WaitForSequencerPreparation();

// An audio driver that takes its sound from the sequencer's callback (PulseAudio's, ALSA's, JACK's;
// not "file") stays open after a press, silent, and the next open plays through it while the
// audio settings stay as they were, so that a later press sounds at once; it closes once it has
// been idle for a while (15 s), when the settings change, and when its device goes away.
// CloseSequencerOutput closes it now: the program calls it before it exits, as it waits for the
// preparation. SetSequencerIdleClose sets the idle time in ms (below 0: back to the program's own;
// 0: closed as soon as the press is over), for the tests: a setting of the one kept output of the
// run, as the gain (SetSequencerGain) is of its one synthesizer.
void CloseSequencerOutput();
void SetSequencerIdleClose(int ms);
// For whoever needs to see the outputs (the tests): the audio drivers the sequencer has started in
// this run, whether one is kept open now, and whether that one's device went away since.
struct SequencerOutputState {
  int driversStarted;
  bool kept;
  bool keptFailed;
};
SequencerOutputState GetSequencerOutputState();

// How far the open sequencer has got, for whoever waits on the stop dialog (a scripted user, a
// progress line). `playing` is false before the play request, once the piece is over, and when no
// sequencer is open. The times and ticks are 0 until the player has read the file; the position in
// ticks is that of the file's own events, at most the last one's.
// `failure` tells that the audio output stopped in the middle of the piece: the device went away,
// the "file" driver could not write its file (a full disk), or the device took no sound for
// kStuckMs (a sound server that stopped answering: GetSequencerFailure(MCIERR_NO_AUDIO_OUTPUT) then
// names it). The piece does not go on then. While paused (PauseSequencer) the piece is still
// `playing`, and `paused`; `pass` counts the passes of the span played so far, from 0.
enum class OutputFailure { None, Device, File, Stuck };
constexpr int kStuckMs = 2000;
struct SequencerProgress {
  bool playing;
  int elapsedMs;
  int totalMs;
  int tick = 0;
  int totalTicks = 0;
  OutputFailure failure = OutputFailure::None;
  bool paused = false;
  int pass = 0;
};
SequencerProgress GetSequencerProgress();
// The clock the watch on the device reads, in ms; nullptr: the machine's steady clock. For the
// tests, which move it on themselves.
using SequencerClock = long long (*)();
void SetSequencerClock(SequencerClock nowMs);

// The practice player's hold on the sequencer: what part of the file is played and how often, how
// fast, and which channels are heard. These act on the player, never on the file: a span and a
// speed are the player's seek and its tempo's multiplier, a muted channel's notes are held back on
// their way to the synthesizer.
//
// The span is taken by the next play request and holds until the device closes: the player starts
// at `fromTick`, and at `toTick` (below 0: the file's end) either goes back to `fromTick` for the
// next pass or, after `passes` of them (0: until it is stopped), ends, as a piece ends. Each pass
// after the first is `speedStep` percent faster (or slower, below 0) than the one before, within
// the speeds a player takes.
struct SequencerSpan {
  int fromTick = 0;
  int toTick = -1;
  int passes = 1;
  int speedStep = 0;
};
void SetSequencerSpan(const SequencerSpan& span);
// The speed in percent of the file's own tempos, kMinSpeed to kMaxSpeed, exactly as given: at once
// while a piece plays, and for every later one.
constexpr int kMinSpeed = 25;
constexpr int kMaxSpeed = 200;
void SetSequencerSpeed(double percent);
double SequencerSpeed();
// The MIDI channels held back, a bit for each (bit 9: General MIDI's percussion, the kudüm): their
// notes never reach the synthesizer, and one muted while it sounds ends at once.
void SetSequencerMutedChannels(unsigned channels);
// The open player to `tick` of its file, playing or paused; false when no device plays.
bool SeekSequencer(int tick);
// Holds the open player where it is (its notes end) or lets it go on from there.
bool PauseSequencer(bool pause);

// The beats the player adds to what it plays, never to the file: a click on the piece's beats (each
// bar's first accented), heard while SetSequencerClick has it on, and a count-in of `countInTicks`
// before the bar starting at `countInAt`, played before the span that starts there and before each
// of its passes. The count-in sounds one cycle of the percussion channel's own notes, those from
// `countInKudum` on, or, where that is below 0, clicks on `countInBeats` (ticks from its start).
// Taken by the next open request, which plays them with its file, and held until the device
// closes; ticks are the file's, as for the span, and the count-in is no tick of the file: the
// position shows its bar's start meanwhile.
struct SequencerBeat {
  int tick;
  bool accent;
};
struct SequencerBeats {
  std::vector<SequencerBeat> click;
  int countInAt = 0;
  int countInTicks = 0;  // 0: no count-in
  int countInKudum = -1;
  std::vector<SequencerBeat> countInBeats;
};
void SetSequencerBeats(const SequencerBeats& beats);
// The click heard or not, at `volume` from 0 to 100: at once while a piece plays, and for every
// later one.
constexpr int kDefaultClickVolume = 80;
void SetSequencerClick(bool on, int volume);

// The errno of the last file the sequencer failed to write (a WAV file, the "file" driver's sound),
// 0 when none failed since the last rendering began or the "file" driver last started.
int SequencerFileError();
// The file the "file" driver's sound last went to, as its setting names it; "" before any.
std::string SequencerAudioFile();

// The synthesizer's gain, FluidSynth's synth.gain, for every open and WAV rendering: the one set here,
// else NUV_GAIN, else the SoundFont's own (SoundFontGain), at which the pieces peak a few dB below full
// scale. Another SoundFont may be louder or quieter: that is what the setting is for.
constexpr double kDefaultGain = 1.8;
// The gain of the SoundFont of `path`: of a known one, the gain at which the examples peak between −6
// and −1 dB of full scale, as they do with TimGM6mb at kDefaultGain; of any other, kDefaultGain.
double SoundFontGain(const std::string& path);
constexpr double kMinGain = 0.0;
constexpr double kMaxGain = 10.0;
// Reads a gain as written: a decimal number ("1.8", "2", ".5") from kMinGain to kMaxGain, nothing else.
bool ParseGain(const char* text, double* gain);
// The program's own gain from now on; below 0, back to NUV_GAIN or the default.
void SetSequencerGain(double gain);

// Renders a MIDI file through the synthesizer, with the SoundFont of the setting, into a WAV file, as
// fast as the machine allows; the WAV ends within 1.5 s of the last note, as it dies away, not with
// the file's closing rest. The WAV file is checked once closed: a header that claims more sound than
// the file holds (a full disk) is a failure. `progress`, when given, is told now and then how far it
// has got.
// 0, or the error code of what failed; the sequencer must not be open meanwhile.
using WavProgress = void (*)(int doneMs, int totalMs, void* context);
MCIERROR RenderWavFile(const char* midiPath, const char* wavPath, WavProgress progress = nullptr,
                       void* context = nullptr);

// The formats a rendering writes, known by the extension of their files. All but MP3 stream into a
// pipe or a device; an MP3 file's length is written at its start once its sound is done.
enum class AudioFormat { Wav, Flac, Vorbis, Opus, Mp3 };
struct AudioFormatName {
  AudioFormat format;
  std::string_view extension;  // without its dot, in lower case
  std::string_view name;
  bool streams;
};
inline constexpr AudioFormatName kAudioFormats[] = {
    {AudioFormat::Wav, "wav", "WAV", true},           {AudioFormat::Flac, "flac", "FLAC", true},
    {AudioFormat::Vorbis, "ogg", "Ogg Vorbis", true}, {AudioFormat::Opus, "opus", "Opus", true},
    {AudioFormat::Mp3, "mp3", "MP3", false},
};
// The format of a file name's extension (any case), or nullptr.
const AudioFormatName* AudioFormatOfExtension(std::string_view extension);
const AudioFormatName& AudioFormatOf(AudioFormat format);
// ".wav, .flac, .ogg, .opus, .mp3", for the words that name them.
std::string AudioFormatList();

// What an audio file holds besides the sound: the piece's names in UTF-8 (an empty one is left out),
// and the encoder's quality from 0 to 1, where the format has one (below 0: the library's own).
// FLAC's is its compression, 1 the smallest file, the sound the same; WAV has none.
struct AudioFileRequest {
  AudioFormat format = AudioFormat::Wav;
  double quality = -1;
  std::string title, artist, genre, comment;
};
// As RenderWavFile, in `request`'s format. Opus takes no rate of the synthesizer's but 8, 12, 16, 24
// and 48 kHz: at another, the piece is rendered at 48 kHz.
MCIERROR RenderAudioFile(const char* midiPath, const char* path, const AudioFileRequest& request,
                         WavProgress progress = nullptr, void* context = nullptr);

// FluidSynth's audio drivers on this machine, its own choice first; empty when FluidSynth cannot be
// loaded. Loads it, as playing does.
std::vector<std::string> ListAudioDrivers();

// What a request that failed was about, as data: the shell puts it into words.
enum class SequencerFault {
  Library,       // libfluidsynth or libsndfile, or a function of them, missing
  Synthesizer,   // FluidSynth made no synthesizer
  SoundFont,     // the SoundFont file did not load
  AudioOutput,   // the audio driver did not start
  Player,        // the player did not take or play the file
  FileNotRead,   // the MIDI file can't be read
  InvalidFile,   // the MIDI file is no MIDI file
  FileNotSaved,  // a file can't be written
  DeviceOpen,    // the sequencer is open already
  Gain,          // NUV_GAIN is no gain
  Other,         // a request the program never makes wrong
};
// Our own word on why, where the library has none: FluidSynth has no such audio driver; the file
// driver's fresh file beside the one its setting names could not be made; its file is a pipe that
// nobody reads; the device took no sound for kStuckMs.
enum class SequencerWhy { Library, NoSuchDriver, NoFileBeside, NoReader, Stuck };
struct SequencerFailure {
  SequencerFault fault = SequencerFault::Other;
  // For the library, the SoundFont, the audio output and the gain: which one (the library's name,
  // the SoundFont's path, the driver, the gain as written), and the library's own last word on it
  // (FluidSynth's, the loader's); empty where there is none.
  std::string device;
  std::string why;
  SequencerWhy ownWhy = SequencerWhy::Library;
  std::string besideFile;  // NoFileBeside: the file the fresh one was for, and the errno; NoReader: the pipe
  int besideError = 0;
};
// The failure of the last request that returned `error`.
SequencerFailure GetSequencerFailure(MCIERROR error);

// The SoundFont the next piece plays with: NUV_SOUNDFONT, else the setting, else the default.
std::string SequencerSoundFont();
