// nuv-cli render and nuv-cli play: read a note file as "&Oku" does, set the dialog's controls from
// the options as a user would, and press "&Nuv". render keeps the MIDI file the Play command makes
// in memory and writes it into OUT, playing nothing; play plays it, with the stop dialog as a
// prompt in the terminal.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Batch.h"
#include "Commands.h"
#include "Files.h"
#include "Said.h"
#include "Session.h"
#include "Terminal.h"
#include "app/AudioTags.h"
#include "app/NoteSettings.h"
#include "app/PlayerDlg.h"
#include "app/PracticePlayer.h"
#include "platform/mci/Mci.h"
#include "platform/os/SafeOutput.h"
#include "platform/os/TempFile.h"
#include "score/EntryMatch.h"

namespace {

// The usage lines, in the string table: each language's words for the values.
constexpr UINT kRenderUsage = IDS_CLI_USAGE_RENDER;
constexpr UINT kPlayUsage = IDS_CLI_USAGE_PLAY;

// The options that set a control of the dialog, in the order a user would go through them.
struct ControlOption {
  std::string_view name;
  int controlId;
  bool list;  // a list: an entry number from 0, or an entry's text; else a number typed in
};

constexpr ControlOption kControlOptions[] = {
    {"--aheng", IDC_AHENG, true},       {"--tempo1", IDC_TEMPO1, false},
    {"--inst1", IDC_INSTRUMENT1, true}, {"--volume1", IDC_VOLUME1, false},
    {"--inst2", IDC_INSTRUMENT2, true}, {"--volume2", IDC_VOLUME2, false},
    {"--usul1", IDC_USUL1, true},       {"--kudum-volume", IDC_KUDUM_VOLUME, false},
    {"--usul2", IDC_USUL2, true},       {"--tempo2", IDC_TEMPO2, false},
};
constexpr int kOptionCount = static_cast<int>(std::size(kControlOptions));

// The numbers a number option takes: the field's own range, or, for the metronomes, the range the
// Play command accepts, so that a value is refused here, by its option, and not after the read.
struct NumberRange {
  std::string_view name;
  unsigned long lowest, highest;
};
constexpr NumberRange kNumberRanges[] = {
    {"--tempo1", 4, 60000000}, {"--tempo2", 4, 60000000},  {"--volume1", 0, 100},
    {"--volume2", 0, 100},     {"--kudum-volume", 0, 100},
};

struct PlayRequest {
  const char* path = nullptr;      // the note file, the first one of a collection
  std::vector<std::string> paths;  // every note file given, for a collection
  const char* jobs = nullptr;
  const char* out = nullptr;
  const char* wav = nullptr;
  bool wavToStdout = false;           // --wav -
  const char* audioFormat = nullptr;  // --audio-format's extension
  const char* audioQuality = nullptr;
  const char* gain = nullptr;  // the synthesizer's, not a control's
  // The practice player's, for play: what is played of the piece, how fast, which parts are heard.
  const char* from = nullptr;
  const char* to = nullptr;
  const char* loop = nullptr;
  const char* speed = nullptr;
  const char* speedStep = nullptr;
  const char* clickVolume = nullptr;
  bool countIn = false, click = false;
  std::vector<std::string> mutes;
  const char* values[kOptionCount] = {};  // by option, nullptr where it was not given
  bool help = false;

  bool Given(std::string_view name) const {
    for (int option = 0; option < kOptionCount; ++option)
      if (kControlOptions[option].name == name) return values[option] != nullptr;
    return false;
  }
};

std::string CheckRequest(const PlayRequest& request, bool render);

// Parses "--name VALUE" and "--name=VALUE". An empty result, or what is wrong with the command line.
std::string ParseArguments(int argc, char** argv, bool render, PlayRequest& request) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      request.help = true;
      return "";
    }
    const char* value = nullptr;
    const size_t equals = argument.find('=');
    if (argument.size() > 1 && argument[0] == '-' && equals != std::string_view::npos) {
      value = argv[i] + equals + 1;
      argument = argument.substr(0, equals);
    }
    const std::string named(argument);
    const auto takeValue = [&]() -> const char* {
      if (value) return value;
      return i + 1 < argc ? argv[++i] : nullptr;
    };
    if (render && (argument == "-j" || argument == "--jobs")) {
      if (!(request.jobs = takeValue())) return Said(IDS_CLI_NEEDS_VALUE, named);
      continue;
    }
    if (render && (argument == "-o" || argument == "--wav")) {
      const char* path = takeValue();
      if (!path) return Said(IDS_CLI_NEEDS_FILE, named);
      if (!*path) return Said(IDS_CLI_NEEDS_FILE_NOT_EMPTY, named);
      // "-" is standard output, written as the pipe or device it is.
      (argument == "-o" ? request.out : request.wav) = std::string_view(path) == "-" ? "/dev/stdout" : path;
      if (argument == "--wav") request.wavToStdout = std::string_view(path) == "-";
      continue;
    }
    if (render && (argument == "--audio-format" || argument == "--audio-quality")) {
      if (!((argument == "--audio-format" ? request.audioFormat : request.audioQuality) = takeValue()))
        return Said(IDS_CLI_NEEDS_VALUE, named);
      continue;
    }
    if (argument == "--gain") {
      if (!(request.gain = takeValue())) return Said(IDS_CLI_NEEDS_VALUE, named);
      continue;
    }
    if (!render && (argument == "--count-in" || argument == "--click")) {
      if (value) return Said(IDS_CLI_TAKES_NO_VALUE, named);
      (argument == "--count-in" ? request.countIn : request.click) = true;
      continue;
    }
    if (!render) {
      const char** practice = argument == "--from"           ? &request.from
                              : argument == "--to"           ? &request.to
                              : argument == "--loop"         ? &request.loop
                              : argument == "--speed"        ? &request.speed
                              : argument == "--speed-step"   ? &request.speedStep
                              : argument == "--click-volume" ? &request.clickVolume
                                                             : nullptr;
      if (practice || argument == "--mute") {
        const char* given = takeValue();
        if (!given) return Said(IDS_CLI_NEEDS_VALUE, named);
        if (practice)
          *practice = given;
        else
          request.mutes.emplace_back(given);
        continue;
      }
    }
    if (argument.size() > 1 && argument[0] == '-') {
      int option = 0;
      while (option < kOptionCount && kControlOptions[option].name != argument) ++option;
      if (option == kOptionCount) return Said(IDS_CLI_UNKNOWN_OPTION, TerminalText(named));
      if (!(request.values[option] = takeValue())) return Said(IDS_CLI_NEEDS_VALUE, named);
      continue;
    }
    if (request.path && !render) return Said(IDS_CLI_ONE_NOTE_FILE, TerminalText(argv[i]));
    if (!request.path) request.path = argv[i];
    request.paths.emplace_back(argv[i]);
  }
  return CheckRequest(request, render);
}

// What is wrong with a parsed command line as a whole, or empty: the note file, the jobs, the
// outputs and the numbers in their ranges.
std::string CheckRequest(const PlayRequest& request, bool render) {
  if (!request.path) return ResourceText(IDS_CLI_NO_NOTE_FILE);
  if (request.jobs) {
    const std::string_view jobs = request.jobs;
    if (jobs.empty() || jobs.size() > 4 ||
        !std::all_of(jobs.begin(), jobs.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        std::atoi(request.jobs) < 1)
      return Said(IDS_CLI_WHOLE_NUMBER, "-j", 1, 9999, TerminalText(jobs));
  }
  if (render && !request.out && !request.wav) return ResourceText(IDS_CLI_RENDER_NOTHING);
  if ((request.audioFormat || request.audioQuality) && !request.wav) return ResourceText(IDS_CLI_AUDIO_OPTIONS);
  if (request.audioFormat) {
    const std::string_view format = request.audioFormat;
    if (!AudioFormatOfExtension(format.substr(format.starts_with('.') ? 1 : 0)))
      return Said(IDS_CLI_AUDIO_FORMAT_OPTION, AudioFormatList(), TerminalText(format));
  }
  double quality = 0;
  if (request.audioQuality && (!ParseGain(request.audioQuality, &quality) || quality > 1))
    return Said(IDS_CLI_AUDIO_QUALITY, TerminalText(request.audioQuality));
  for (const NumberRange& range : kNumberRanges) {
    const char* value = nullptr;
    for (int option = 0; option < kOptionCount; ++option)
      if (kControlOptions[option].name == range.name) value = request.values[option];
    if (!value) continue;
    const std::string_view text = value;
    const bool digits = !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c));
    });
    const unsigned long number = digits ? std::strtoul(value, nullptr, 10) : 0;
    if (!digits || number < range.lowest || number > range.highest)
      return Said(IDS_CLI_WHOLE_NUMBER, std::string(range.name), static_cast<int>(range.lowest),
                  static_cast<int>(range.highest), TerminalText(text));
  }
  return "";
}

// As cp refuses "cp a a": an output that is the note file, or both outputs one file. Empty when none is.
std::string SameFileError(const PlayRequest& request) {
  const bool fromFile = std::string_view(request.path) != "-";
  for (const char* output : {request.out, request.wav})
    if (output && fromFile && SameFile(output, request.path)) return SameFileText(output, request.path);
  if (request.out && request.wav && SameFile(request.out, request.wav)) return SameFileText(request.out, request.wav);
  return "";
}

// The format of --wav's output: a folder's and a pipe's or a device's is --audio-format's, else
// WAV; a file's is its extension's. Empty, or what is wrong with the request.
std::string ChooseAudioFormat(const PlayRequest& request, bool folder, AudioFormat& format) {
  const AudioFormatName* named = nullptr;
  if (request.audioFormat) {
    const std::string_view extension = request.audioFormat;
    named = AudioFormatOfExtension(extension.substr(extension.starts_with('.') ? 1 : 0));
  }
  struct stat kind = {};
  const bool stream = request.wavToStdout || (stat(request.wav, &kind) == 0 && !S_ISREG(kind.st_mode));
  const AudioFormatName* chosen = named;
  if (!folder && !stream) {
    const std::string_view path = request.wav;
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    chosen = dot == std::string_view::npos || dot == 0 ? nullptr : AudioFormatOfExtension(name.substr(dot + 1));
    if (!chosen) return Said(IDS_CLI_NO_AUDIO_FORMAT, TerminalText(path), AudioFormatList());
    if (named && named != chosen)
      return Said(IDS_CLI_OTHER_AUDIO_FORMAT, TerminalText(path), std::string(chosen->name), std::string(named->name));
  }
  if (!chosen) chosen = &AudioFormatOf(AudioFormat::Wav);
  if (stream && !chosen->streams) return Said(IDS_CLI_NO_STREAM, std::string(chosen->name));
  if (request.audioQuality && chosen->format == AudioFormat::Wav) return ResourceText(IDS_CLI_QUALITY_OF_WAV);
  format = chosen->format;
  return "";
}

std::string EntryList(const std::vector<std::string>& entries, const std::vector<int>& which = {}) {
  std::string list;
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool listed = which.empty() || std::find(which.begin(), which.end(), static_cast<int>(i)) != which.end();
    if (listed && !entries[i].empty()) list += (list.empty() ? "" : ", ") + std::to_string(i) + " " + entries[i];
  }
  return list;
}

// Picks the entry a list option names; false, and why on stderr, when it names none or several.
bool PickNamed(HeadlessWindowSystem& user, const ControlOption& control, const char* value) {
  const std::vector<std::string> entries = user.EntriesOf(control.controlId);
  EntryMatch match = MatchEntry(entries, value);
  // The Turkish names too, whatever language the lists show: a script names the entries alike.
  std::vector<std::string> turkish(entries.size());
  std::transform(entries.begin(), entries.end(), turkish.begin(), TurkishEntryName);
  if (match.entry < 0 && turkish != entries)
    if (const EntryMatch inTurkish = MatchEntry(turkish, value); inTurkish.entry >= 0) match = inTurkish;
  if (match.entry >= 0) {
    user.Pick(control.controlId, match.entry);
    return true;
  }
  const std::string option = std::string(control.name) + " " + TerminalText(value);
  if (!match.candidates.empty())
    Complain(IDS_CLI_COULD_BE, option, EntryList(entries, match.candidates));
  else if (match.closest < 0)
    Complain(IDS_CLI_NAMES_NO_ENTRY_EMPTY, option);
  else
    Complain(IDS_CLI_NAMES_NO_ENTRY, option, entries[match.closest], EntryList(entries));
  return false;
}

// Tells which names a usul selector takes when the reading left the choice to the user.
void HintUsulChoice(const HeadlessWindowSystem& user, int controlId, std::string_view option) {
  const std::vector<std::string> entries = user.EntriesOf(controlId);
  if (entries.size() < 3 || user.CurrentEntryOf(controlId) != static_cast<int>(entries.size()) - 1) return;
  const std::vector<std::string> names(entries.begin(), entries.end() - 1);
  Complain(IDS_CLI_NO_USUL_CHOSEN, std::string(option), EntryList(names));
}

// Whether the usul selector chooses "Kudüm yok", its last entry, as the Play command reads it.
bool KudumSilent(const HeadlessWindowSystem& user, int controlId) {
  return user.CurrentEntryOf(controlId) >= static_cast<int>(user.EntriesOf(controlId).size()) - 1;
}

// The stop dialog's view on one line: the usul and its cycle as letters, the stroke now sounding in
// brackets (or the line that says no kudüm is heard), the bar and the time, then what the practice
// player has set (`practice`, nothing when nothing is); cut to `columns`.
std::string ViewLine(const HeadlessWindowSystem& user, const std::string& practice, int columns) {
  std::string line = "\r ";
  const auto add = [&line](const std::string& part) {
    if (!part.empty()) line += " " + part + " ";
  };
  add(user.TextOf(IDC_PLAY_USUL));
  add(user.StripTextOf(IDC_PLAY_CYCLE));
  add(user.TextOf(IDC_PLAY_BAR));
  add(user.TextOf(IDC_PLAY_TIME));
  add(practice);
  // Columns are characters, not bytes: the bytes that continue a UTF-8 character take none.
  int shown = 0;
  size_t end = 1;
  for (; end < line.size(); ++end) {
    if ((static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) continue;
    if (++shown > columns - 1) break;
  }
  line.resize(end);
  return line + "\x1b[K";  // the rest of a longer line before it goes
}

int TerminalColumns() {
  winsize size = {};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// The keys of the practice player, from the bytes that came in at once: true when one of them stops
// (Enter, q). Space pauses and goes on; the arrows go to the bar before or after, Home to the
// start; + and - change the speed; 1, 2 and k mute a part or let it be heard again; c switches the
// click on or off; l loops the bar now playing, and again plays on.
bool PressKeys(std::string_view keys, PracticePlayer& practice) {
  for (size_t at = 0; at < keys.size(); ++at) {
    const char key = keys[at];
    if (key == '\n' || key == '\r' || key == 'q') return true;
    if (key == '\x1b') {
      // ESC [ C, ESC [ D, ESC [ H, ESC O H, ESC [ 1 ~: the arrows and Home as terminals send them.
      const std::string_view rest = keys.substr(at + 1);
      const auto sequence = [&rest, &at](std::string_view which) {
        if (rest.substr(0, which.size()) != which) return false;
        at += which.size();
        return true;
      };
      if (sequence("[C") || sequence("OC"))
        practice.NextBar();
      else if (sequence("[D") || sequence("OD"))
        practice.PreviousBar();
      else if (sequence("[H") || sequence("OH") || sequence("[1~") || sequence("[7~"))
        practice.GoToStart();
      continue;
    }
    switch (key) {
      case ' ': practice.TogglePause(); break;
      case '+':
      case '=': practice.ChangeSpeed(PracticePlayer::kSpeedStep); break;
      case '-': practice.ChangeSpeed(-PracticePlayer::kSpeedStep); break;
      case '1': practice.ToggleMute(PracticePart::First); break;
      case '2': practice.ToggleMute(PracticePart::Second); break;
      case 'k': practice.ToggleMute(PracticePart::Kudum); break;
      case 'c': practice.ToggleClick(); break;
      case 'l': practice.LoopCurrentBar(); break;
      default: break;
    }
  }
  return false;
}

// A terminal's keys one at a time, unechoed, while the piece plays; as it was afterwards. Ctrl-C
// and Ctrl-\ come as keys, so that the terminal is put back before their signal ends the run.
class KeysAtOnce {
 public:
  KeysAtOnce() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
    termios keys = m_saved;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    m_set = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
  }
  ~KeysAtOnce() { Restore(); }
  void Restore() {
    if (m_set) tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    m_set = false;
  }
  // The signal of a key that the terminal would have sent, raised once the terminal is as it was.
  void RaiseSignals(std::string_view typed) {
    if (!m_set) return;
    const cc_t interrupt = m_saved.c_cc[VINTR], quit = m_saved.c_cc[VQUIT];
    for (const char typedKey : typed) {
      const auto key = static_cast<cc_t>(typedKey);
      if (key == interrupt || key == quit) {
        Restore();
        std::raise(key == interrupt ? SIGINT : SIGQUIT);
      }
    }
  }
  KeysAtOnce(const KeysAtOnce&) = delete;
  KeysAtOnce& operator=(const KeysAtOnce&) = delete;

 private:
  termios m_saved = {};
  bool m_set = false;
};

// The stop dialog as a terminal prompt: Enter (or q) stops, the practice player's keys act on the
// piece. While waiting, the dialog's timer runs, and one line shows what the dialog shows under its
// button, when stderr is a terminal. With no terminal input (end of file), it waits for the end of
// the piece instead.
void PromptToStop(HeadlessWindowSystem& user, PracticePlayer& practice) {
  if (user.TopDialogId() != IDD_OK_DIALOG) return;  // the piece did not get that far
  const bool showProgress = isatty(STDERR_FILENO);
  std::fprintf(stderr, "%s\n%s [Enter]\n", TerminalText(user.TextOf(IDC_PLAY_SOUNDFONT)).c_str(),
               user.TopTitle().c_str());
  KeysAtOnce keys;
  bool input = true, over = false;
  std::string shown;
  for (;;) {
    const int nextTimerMs = user.FireDueTimers();
    if (showProgress) {
      const std::string line = ViewLine(user, practice.StatusText(), TerminalColumns());
      if (line != shown) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        shown = line;
      }
    }
    // The dialog ends itself when the sound stops in the middle; the Play command says why.
    if (GetSequencerProgress().failure != OutputFailure::None) break;
    // Once the piece is over, the dialog's timer comes round once more to show the end.
    if (!input && !GetSequencerProgress().playing) {
      if (over) break;
      over = true;
    }
    const int waitMs = nextTimerMs >= 0 ? std::min(nextTimerMs, 50) : 50;
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (input && poll(&in, 1, waitMs) > 0) {
      char typed[256];
      const ssize_t got = read(STDIN_FILENO, typed, sizeof typed);
      if (got <= 0) {
        input = false;  // end of input: wait for the piece to end
        continue;
      }
      keys.RaiseSignals(std::string_view(typed, static_cast<size_t>(got)));
      if (PressKeys(std::string_view(typed, static_cast<size_t>(got)), practice)) break;
      continue;
    }
    if (!input) poll(nullptr, 0, waitMs);
  }
  if (!shown.empty()) std::fputs("\n", stderr);
  user.Press(IDCANCEL);
}

// The gain of --gain, or else of NUV_GAIN, checked before anything is read: one that is no gain is
// refused with the range it takes. Sets the sequencer's gain from --gain.
bool CheckGain(const char* option) {
  const char* name = option ? "--gain" : "NUV_GAIN";
  const char* value = option ? option : std::getenv("NUV_GAIN");
  if (!value || (!option && !*value)) return true;  // an empty NUV_GAIN is no setting, as the sequencer reads it
  double gain = 0;
  if (!ParseGain(value, &gain)) {
    Complain(IDS_CLI_GAIN, name, kMinGain, kMaxGain, TerminalText(value));
    return false;
  }
  if (option) SetSequencerGain(gain);
  return true;
}

// The rendering's progress line, by the format's name; it keeps the piece's length, for the line at
// the end and for a collection.
struct RenderProgress {
  std::string_view format;
  int totalMs = -1;
};

// The piece's length, kept in `context` (a RenderProgress).
void KeepRenderLength(int, int totalMs, void* context) { static_cast<RenderProgress*>(context)->totalMs = totalMs; }

void ShowRenderProgress(int doneMs, int totalMs, void* context) {
  KeepRenderLength(doneMs, totalMs, context);
  const auto* progress = static_cast<const RenderProgress*>(context);
  char time[32];
  FormatPlayTime(time, doneMs, totalMs);
  std::fprintf(stderr, "\r  %.*s %s", static_cast<int>(progress->format.size()), progress->format.data(), time);
  std::fflush(stderr);
}

int RunRender(int argc, char** argv);

// The temporary MIDI file that could not be made, by the folder it was to be made in and the reason.
int TempFolderError(int error) {
  Complain(IDS_CLI_TEMP_MIDI, TerminalText(TempFolder()), SystemReason(error));
  return kExitMessage;
}

// Several note files, or outputs into folders: the renderings shared among a few workers.
int RenderIntoFolders(const PlayRequest& request, AudioFormat format) {
  BatchRequest batch;
  batch.command = "render";
  batch.inputs = request.paths;
  if (request.out) batch.outputs.push_back({"-o", FolderPath(request.out), ".mid"});
  if (request.wav)
    batch.outputs.push_back({"--wav", FolderPath(request.wav), "." + std::string(AudioFormatOf(format).extension)});
  if (request.audioQuality) batch.options.push_back(std::string("--audio-quality=") + request.audioQuality);
  for (int option = 0; option < kOptionCount; ++option)
    if (request.values[option])
      batch.options.push_back(std::string(kControlOptions[option].name) + "=" + request.values[option]);
  if (request.gain) batch.options.push_back(std::string("--gain=") + request.gain);
  batch.jobs = request.jobs ? std::atoi(request.jobs) : 0;
  return RunBatch(batch, RunRender);
}

// A bar number as written: 1 to 99999.
bool ParseBar(const char* text, int* bar) {
  const std::string_view digits = text;
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return false;
  *bar = std::atoi(text);
  return *bar >= 1;
}

// The practice player's options into `practice`: "" or what is wrong with them.
std::string SetPractice(const PlayRequest& request, PracticePlayer& practice) {
  PracticeSpan span;
  if (request.loop && (request.from || request.to)) return ResourceText(IDS_CLI_LOOP_OR_SPAN);
  if (request.speedStep && !request.loop) return ResourceText(IDS_CLI_STEP_NEEDS_LOOP);
  if (request.from && !ParseBar(request.from, &span.fromBar))
    return Said(IDS_CLI_BAR_NUMBER, "--from", 1, TerminalText(request.from));
  if (request.to && (!ParseBar(request.to, &span.toBar) || span.toBar < span.fromBar))
    return Said(IDS_CLI_BAR_NUMBER, "--to", span.fromBar, TerminalText(request.to));
  if (request.loop) {
    // A-B, then xN for the passes; without it, until stopped.
    const std::string loop = request.loop;
    const size_t dash = loop.find('-'), times = loop.find('x');
    const std::string first = loop.substr(0, dash);
    const std::string last = dash == std::string::npos ? "" : loop.substr(dash + 1, times - dash - 1);
    const std::string passes = times == std::string::npos ? "" : loop.substr(times + 1);
    int count = 0;
    if (!ParseBar(first.c_str(), &span.fromBar) || !ParseBar(last.c_str(), &span.toBar) || span.toBar < span.fromBar ||
        (times != std::string::npos && !ParseBar(passes.c_str(), &count)) ||
        (times != std::string::npos && times < dash))
      return Said(IDS_CLI_LOOP, TerminalText(loop));
    span.passes = count;
  }
  if (request.speedStep) {
    const std::string_view step = request.speedStep;
    const std::string_view digits = step.substr(step[0] == '-' || step[0] == '+' ? 1 : 0);
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return Said(IDS_CLI_SPEED_STEP, TerminalText(step));
    span.speedStep = std::atoi(request.speedStep);
  }
  double speed = 100;
  if (request.speed && !ParseSpeed(request.speed, &speed))
    return Said(IDS_CLI_SPEED, kMinSpeed, kMaxSpeed, TerminalText(request.speed));
  bool muted[kPracticeParts] = {};
  for (const std::string& part : request.mutes) {
    if (part == "1")
      muted[0] = true;
    else if (part == "2")
      muted[1] = true;
    else if (part == "kudum" || part == "kudüm")
      muted[2] = true;
    else
      return Said(IDS_CLI_MUTE, TerminalText(part));
  }
  int clickVolume = kDefaultClickVolume;
  if (request.clickVolume) {
    const std::string_view volume = request.clickVolume;
    if (volume.empty() || volume.size() > 3 ||
        !std::all_of(volume.begin(), volume.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        (clickVolume = std::atoi(request.clickVolume)) > 100)
      return Said(IDS_CLI_WHOLE_NUMBER, "--click-volume", 0, 100, TerminalText(volume));
  }
  practice.SetSpan(span);
  practice.SetSpeed(speed);
  practice.SetCountIn(request.countIn);
  practice.SetClickVolume(clickVolume);
  practice.SetClick(request.click);
  for (int part = 0; part < kPracticeParts; ++part) practice.SetMuted(static_cast<PracticePart>(part), muted[part]);
  return "";
}

// Sets the dialog's controls from the options after reading, which refills the usul lists and shows
// the members in the edits, as a user would. False when a list option names no entry.
bool SetControls(HeadlessWindowSystem& user, const PlayRequest& request) {
  bool optionsOk = true;
  for (int option = 0; option < kOptionCount; ++option) {
    const char* value = request.values[option];
    const ControlOption& control = kControlOptions[option];
    if (!value) continue;
    if (!control.list)
      user.Type(control.controlId, value);
    else if (!PickNamed(user, control, value))
      optionsOk = false;
  }
  return optionsOk;
}

// The audio file, into `temp` (the output's fresh file), from the MIDI file the Play command wrote,
// with a progress line on a terminal; `wav` is the output as the user named it.
int MakeAudioFile(const std::string& midi, const std::string& temp, const char* wav, const AudioFileRequest& audio) {
  const bool showProgress = isatty(STDERR_FILENO);
  RenderProgress progress{AudioFormatOf(audio.format).name};
  if (MCIERROR error = RenderAudioFile(midi.c_str(), temp.c_str(), audio,
                                       showProgress ? ShowRenderProgress : KeepRenderLength, &progress)) {
    if (progress.totalMs >= 0 && showProgress) std::fputs("\n", stderr);
    // Said as a press says it: which library, SoundFont or file, and why.
    if (SequencerFileError())
      OutputError(wav, SequencerFileError());
    else
      Complain(IDS_CLI_AUDIO_NOT_MADE, std::string(progress.format),
               TerminalText(SequencerFailureText(GetSequencerFailure(error))));
    return kExitMessage;
  }
  if (progress.totalMs >= 0 && showProgress) {
    ShowRenderProgress(progress.totalMs, progress.totalMs, &progress);  // done: the whole piece
    std::fputs("\n", stderr);
  }
  CurrentPieceNotes().audioMs = std::max(progress.totalMs, 0);
  return kExitDone;
}

// The file the Play command kept, as -o and --wav need it: into -o's fresh file, and for the WAV
// into `midiPath` when there is one (no -o, or one that goes to a device or a pipe, which cannot be
// read back), else from -o's fresh file. A device or a pipe gets the bytes only once the WAV file is
// made. The file's pieces are written as they are, its track buffers' events never copied.
// kExitDone, or the status of the output that failed.
int WriteRendered(const MidiFilePieces& midi, const PlayRequest& request, SafeOutput& midiOut, SafeOutput& wavOut,
                  const char* midiPath, const AudioFileRequest& audio) {
  std::array<std::span<const unsigned char>, MidiFilePieces::kMostPieces> pieces;
  for (size_t i = 0; i < midi.count; ++i) pieces[i] = midi[i];
  const std::span<const std::span<const unsigned char>> file(pieces.data(), midi.count);
  const auto writeOut = [&] { return midiOut.Write(file) ? kExitDone : OutputError(request.out, midiOut.Error()); };
  if (request.out && !midiOut.Direct())
    if (const int status = writeOut(); status != kExitDone) return status;
  if (*midiPath) {
    FILE* out = std::fopen(midiPath, "wb");
    bool written = out != nullptr;
    for (const std::span<const unsigned char> piece : file)
      written = written && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    if (out) written = std::fclose(out) == 0 && written;
    if (!written) return OutputError(midiPath, errno);
  }
  if (request.wav)
    if (const int status =
            MakeAudioFile(*midiPath ? midiPath : midiOut.TempPath(), wavOut.TempPath(), request.wav, audio);
        status != kExitDone)
      return status;
  return request.out && midiOut.Direct() ? writeOut() : kExitDone;
}

// What the user's steps for one piece leave: whether the options fit the controls, whether "&Nuv"
// was pressed, and the tags of the audio file.
struct PressSteps {
  bool optionsOk = true, pressed = false;
  AudioFileRequest audio;
};

// Queues the user's steps for one piece: the options set on the controls, the usuls hinted, the
// audio file's tags, then "&Nuv" pressed and, playing, the prompt that stops it.
void QueuePress(CliSession& session, const PlayRequest& request, bool render, AudioFormat format, PressSteps& steps) {
  session.QueueRead(request.path);
  session.user.Do([&session, &request, render, format, &steps](HeadlessWindowSystem& user) {
    // A file that was not read, or whose note line failed, has nothing to play: nothing is written.
    if (!session.dlg.m_fileLoaded || session.dlg.m_score.note.length < 0) return;
    steps.optionsOk = SetControls(user, request);
    if (!steps.optionsOk) return;
    if (!request.Given("--usul1")) HintUsulChoice(user, IDC_USUL1, "--usul1");
    if (!request.Given("--usul2")) HintUsulChoice(user, IDC_USUL2, "--usul2");
    // The tags of the audio file, from the trailer and the usuls chosen, as the press finds them.
    if (request.wav)
      user.Do([&session, &request, format, &steps](HeadlessWindowSystem&) {
        steps.audio = PieceAudioFile(session.dlg, request.path, format);
      });
    // Once the controls are set, as the Play command will read them.
    user.Do([&session](HeadlessWindowSystem& set) {
      CurrentPieceNotes().withoutKudum =
          KudumSilent(set, IDC_USUL1) || (session.dlg.m_identification.HasSecondUsul() && KudumSilent(set, IDC_USUL2));
    });
    user.Press(IDC_PLAY);
    steps.pressed = true;
    if (!render) user.Do([&session](HeadlessWindowSystem& stop) { PromptToStop(stop, session.dlg.m_practice); });
    // A rendering closes the stop dialog at once; the queue is empty then.
  });
}

int RunPlay(int argc, char** argv, bool render) {
  const UINT usage = render ? kRenderUsage : kPlayUsage;
  PlayRequest request;
  if (const std::string wrong = ParseArguments(argc, argv, render, request); !wrong.empty())
    return UsageError(usage, wrong);
  if (request.help) return PrintUsage(usage);
  if (!CheckGain(request.gain)) return kExitUsage;
  const bool outFolder = request.out && IsFolder(request.out), wavFolder = request.wav && IsFolder(request.wav);
  const bool collection = request.paths.size() > 1 || outFolder || wavFolder;
  if (collection && ((request.out && !outFolder) || (request.wav && !wavFolder)))
    return UsageError(usage, ResourceText(IDS_CLI_INTO_FOLDERS));
  if (!collection)
    if (const std::string wrong = SameFileError(request); !wrong.empty()) return UsageError(usage, wrong);
  AudioFormat format = AudioFormat::Wav;
  if (request.wav)
    if (const std::string wrong = ChooseAudioFormat(request, wavFolder, format); !wrong.empty())
      return UsageError(usage, wrong);
  if (collection) return RenderIntoFolders(request, format);

  // The sound is made ready while the note file is read.
  CliSession session;
  if (!render)
    if (const std::string wrong = SetPractice(request, session.dlg.m_practice); !wrong.empty())
      return UsageError(usage, wrong);

  if (!render) PrepareSequencer();
  PressSteps steps;
  QueuePress(session, request, render, format, steps);
  AudioFileRequest& audio = steps.audio;

  // Each output a user named is written beside itself first and takes its name only once whole (a
  // device or a pipe is written as it is).
  SafeOutput midiOut, wavOut;
  if (request.out && !midiOut.Begin(request.out)) return OutputError(request.out, midiOut.Error());
  if (request.wav && !wavOut.Begin(request.wav)) return OutputError(request.wav, wavOut.Error());
  // A WAV file without a MIDI file of its own renders from a temporary one, as does one whose MIDI
  // file goes to a device or a pipe, which cannot be read back.
  char midiPath[kTempPathSize] = "";
  if (render && (!request.out || (request.wav && midiOut.Direct()))) {
    FILE* temp = CreateTempFile(midiPath, ".mid");
    if (!temp) return TempFolderError(errno);
    std::fclose(temp);
  }
  // A rendering keeps the Play command's bytes in memory, and they go from there to the outputs.
  if (render) session.dlg.m_playOutput = PlayOutput::Memory();
  session.Run();

  // The stop dialog opens only once the file has been written and the sequencer has taken it; a
  // message after it opened ended the playing.
  int status = !steps.optionsOk                                     ? kExitUsage
               : session.StopShown() && !session.MessageAfterStop() ? kExitDone
                                                                    : kExitMessage;
  // The "file" driver's sound takes its file's name once the device has closed: played whole, it
  // may still fail to (a full disk at the header, a folder put in its place).
  if (steps.pressed && status == kExitDone && !render && SequencerFileError())
    status = OutputError(SequencerAudioFile(), SequencerFileError());
  if (status == kExitDone && render) {
    if (request.audioQuality) ParseGain(request.audioQuality, &audio.quality);
    status = WriteRendered(session.dlg.m_playOutput.midi, request, midiOut, wavOut, midiPath, audio);
  }
  if (*midiPath) RemoveTempFile(midiPath);
  if (status != kExitDone) return status;  // the outputs are abandoned: the targets keep what they held
  if (request.wav && !wavOut.Commit()) return OutputError(request.wav, wavOut.Error());
  if (request.out && !midiOut.Commit()) return OutputError(request.out, midiOut.Error());
  // Written or played, but a message said what was passed over or left out.
  const int done = session.MessageShown() ? kExitPartly : kExitDone;
  // A rendering has its files in place and nothing left running: the process may end here. (Playing
  // returns, to wait for the sequencer's preparation.)
  return render ? EndCommand(done) : done;
}

int RunRender(int argc, char** argv) { return RunPlay(argc, argv, true); }
int RunPlayAloud(int argc, char** argv) {
  const int status = RunPlay(argc, argv, false);
  // A preparation still under way (a file that could not be read) ends before the program does,
  // and so does the audio output kept open after the piece.
  WaitForSequencerPreparation();
  CloseSequencerOutput();
  return status;
}

}  // namespace

const CliCommand kRenderCommand = {"render", kRenderUsage, RunRender};
const CliCommand kPlayCommand = {"play", kPlayUsage, RunPlayAloud};
