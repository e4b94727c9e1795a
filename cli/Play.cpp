// nuv-cli render and nuv-cli play: read a note file as "&Oku" does, set the dialog's controls from
// the options as a user would, and press "&Nuv". render captures the MIDI file the Play command
// writes into OUT and plays nothing; play plays it, with the stop dialog as a prompt in the terminal.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "app/OkDlg.h"
#include "platform/TempFile.h"
#include "platform/mci/Mci.h"

namespace {

constexpr std::string_view kRenderUsage =
    "nuv-cli render FILE.nta [-o OUT.mid] [--wav OUT.wav] [--aheng A] [--inst1 I] [--inst2 I] [--usul1 U] [--usul2 U] "
    "[--tempo1 N] [--tempo2 N] [--volume1 N] [--volume2 N] [--kudum-volume N] [--gain G]";
constexpr std::string_view kPlayUsage =
    "nuv-cli play FILE.nta [--aheng A] [--inst1 I] [--inst2 I] [--usul1 U] [--usul2 U] "
    "[--tempo1 N] [--tempo2 N] [--volume1 N] [--volume2 N] [--kudum-volume N] [--gain G]";

// The options that set a control of the dialog, in the order a user would go through them.
struct ControlOption {
  std::string_view name;
  int controlId;
  bool list;  // a list: an entry number from 0, or an entry's text; else a number typed in
};

constexpr ControlOption kControlOptions[] = {
    {"--aheng", IDC_AHENG, true},         {"--tempo1", IDC_TEMPO1, false},
    {"--inst1", IDC_INSTRUMENT1, true},   {"--volume1", IDC_VOLUME1, false},
    {"--inst2", IDC_INSTRUMENT2, true},   {"--volume2", IDC_VOLUME2, false},
    {"--usul1", IDC_USUL1, true},         {"--kudum-volume", IDC_KUDUM_VOLUME, false},
    {"--usul2", IDC_USUL2, true},         {"--tempo2", IDC_TEMPO2, false},
};
constexpr int kOptionCount = static_cast<int>(std::size(kControlOptions));

struct PlayRequest {
  const char* path = nullptr;
  const char* out = nullptr;
  const char* wav = nullptr;
  const char* gain = nullptr;  // the synthesizer's, not a control's
  const char* values[kOptionCount] = {};  // by option, nullptr where it was not given

  bool Given(std::string_view name) const {
    for (int option = 0; option < kOptionCount; ++option)
      if (kControlOptions[option].name == name) return values[option] != nullptr;
    return false;
  }
};

// Parses "--name VALUE" and "--name=VALUE"; false on anything it does not know.
bool ParseArguments(int argc, char** argv, bool render, PlayRequest& request) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    const char* value = nullptr;
    const size_t equals = argument.find('=');
    if (argument.size() > 1 && argument[0] == '-' && equals != std::string_view::npos) {
      value = argv[i] + equals + 1;
      argument = argument.substr(0, equals);
    }
    const auto takeValue = [&]() -> const char* {
      if (value) return value;
      return i + 1 < argc ? argv[++i] : nullptr;
    };
    if (render && (argument == "-o" || argument == "--wav")) {
      if (!((argument == "-o" ? request.out : request.wav) = takeValue())) return false;
      continue;
    }
    if (argument == "--gain") {
      if (!(request.gain = takeValue())) return false;
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      int option = 0;
      while (option < kOptionCount && kControlOptions[option].name != argument) ++option;
      if (option == kOptionCount || !(request.values[option] = takeValue())) return false;
      continue;
    }
    if (request.path) return false;
    request.path = argv[i];
  }
  return request.path && (!render || request.out || request.wav);
}

bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// The entry a list option names: its number, its text, or the one entry its text begins, whatever
// the case of the letters. -1 when it names none, or more than one.
int EntryNamed(const std::vector<std::string>& entries, std::string_view value) {
  if (IsNumber(value)) {
    const long number = std::strtol(std::string(value).c_str(), nullptr, 10);
    return number < static_cast<long>(entries.size()) ? static_cast<int>(number) : -1;
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == value) return static_cast<int>(i);
  int found = -1;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].empty() && StartsWithIgnoringCase(entries[i], value)) {
      if (found >= 0) return -1;
      found = static_cast<int>(i);
    }
  return found;
}

std::string EntryList(const std::vector<std::string>& entries) {
  std::string list;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].empty()) list += (list.empty() ? "" : ", ") + std::to_string(i) + " " + entries[i];
  return list;
}

// Tells which names a usul selector takes when the reading left the choice to the user.
void HintUsulChoice(const HeadlessWindowSystem& user, int controlId, std::string_view option) {
  HWND combo = user.Control(controlId);
  if (!combo || combo->entries.size() < 3 || combo->curSel != static_cast<int>(combo->entries.size()) - 1) return;
  std::vector<std::string> names(combo->entries.begin(), combo->entries.end() - 1);
  std::fprintf(stderr, "nuv-cli: no usul chosen, so the kudüm stays silent; %.*s takes one of: %s\n",
               static_cast<int>(option.size()), option.data(), EntryList(names).c_str());
}

std::string Text(const HeadlessWindowSystem& user, int controlId) {
  const HWND control = user.Control(controlId);
  return control ? control->text : std::string();
}

// The stop dialog's view on one line: the usul and its cycle as letters, the stroke now sounding in
// brackets (or the line that says no kudüm is heard), the bar and the time; cut to `columns`.
std::string ViewLine(const HeadlessWindowSystem& user, int columns) {
  std::string line = "\r ";
  const auto add = [&line](const std::string& part) {
    if (!part.empty()) line += " " + part + " ";
  };
  add(Text(user, IDC_PLAY_USUL));
  add(HeadlessWindowSystem::StripText(user.Control(IDC_PLAY_CYCLE)));
  add(Text(user, IDC_PLAY_BAR));
  add(Text(user, IDC_PLAY_TIME));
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

// The stop dialog as a terminal prompt: Enter stops. While waiting, the dialog's timer runs, and
// one line shows what the dialog shows under its button, when stderr is a terminal. With no
// terminal input (end of file), it waits for the end of the piece instead.
void PromptToStop(HeadlessWindowSystem& user) {
  if (!user.TopWindow() || user.TopWindow()->id != IDD_OK_DIALOG) return;  // the piece did not get that far
  const bool showProgress = isatty(STDERR_FILENO);
  std::fprintf(stderr, "%s [Enter]\n", user.TopWindow()->text.c_str());
  bool input = true, over = false;
  std::string shown;
  for (;;) {
    const int nextTimerMs = user.FireDueTimers();
    if (showProgress) {
      const std::string line = ViewLine(user, TerminalColumns());
      if (line != shown) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        shown = line;
      }
    }
    // Once the piece is over, the dialog's timer comes round once more to show the end.
    if (!input && !GetSequencerProgress().playing) {
      if (over) break;
      over = true;
    }
    const int waitMs = nextTimerMs >= 0 ? std::min(nextTimerMs, 50) : 50;
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (input && poll(&in, 1, waitMs) > 0) {
      char line[256];
      if (!std::fgets(line, sizeof line, stdin)) {
        input = false;  // end of input: wait for the piece to end
        continue;
      }
      break;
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
    std::fprintf(stderr, "nuv-cli: %s takes a number from %g to %g, not \"%s\"\n", name, kMinGain, kMaxGain, value);
    return false;
  }
  if (option) SetSequencerGain(gain);
  return true;
}

// The rendering's progress line; `context` keeps the piece's length, for the line at the end.
void ShowRenderProgress(int doneMs, int totalMs, void* context) {
  *static_cast<int*>(context) = totalMs;
  char time[32];
  FormatPlayTime(time, doneMs, totalMs);
  std::fprintf(stderr, "\r  WAV %s", time);
  std::fflush(stderr);
}

int RunPlay(int argc, char** argv, bool render) {
  const std::string_view usage = render ? kRenderUsage : kPlayUsage;
  PlayRequest request;
  if (!ParseArguments(argc, argv, render, request)) return UsageError(usage);
  if (!CheckGain(request.gain)) return kExitUsage;

  CliSession session;
  bool optionsOk = true;
  session.QueueRead(request.path);
  session.user.Do([&](HeadlessWindowSystem& user) {
    // After reading, which refills the usul lists and shows the members in the edits, as a user would.
    for (int option = 0; option < kOptionCount; ++option) {
      const char* value = request.values[option];
      const ControlOption& control = kControlOptions[option];
      if (!value) continue;
      if (!control.list) {
        user.Type(control.controlId, value);
        continue;
      }
      const std::vector<std::string> entries = user.Control(control.controlId)->entries;
      const int entry = EntryNamed(entries, value);
      if (entry < 0) {
        std::fprintf(stderr, "nuv-cli: %.*s %s names no entry; it takes one of: %s\n",
                     static_cast<int>(control.name.size()), control.name.data(), value,
                     entries.empty() ? "(none: the list is empty)" : EntryList(entries).c_str());
        optionsOk = false;
        continue;
      }
      user.Pick(control.controlId, entry);
    }
    if (!optionsOk) return;
    if (!request.Given("--usul1")) HintUsulChoice(user, IDC_USUL1, "--usul1");
    if (!request.Given("--usul2")) HintUsulChoice(user, IDC_USUL2, "--usul2");
    user.Press(IDC_PLAY);
    if (!render) user.Do(PromptToStop);
    // A rendering closes the stop dialog at once; the queue is empty then.
  });

  // A WAV file without a MIDI file of its own renders from a temporary one.
  char midiPath[kTempPathSize] = "";
  if (render && !request.out) {
    FILE* temp = CreateTempFile(midiPath, ".mid");
    if (!temp) {
      std::fputs("nuv-cli: no temporary file can be made for the MIDI file\n", stderr);
      return kExitMessage;
    }
    std::fclose(temp);
  }
  const char* midi = request.out ? request.out : midiPath;
  if (render) SetSequencerCapture(midi);
  session.Run();
  if (render) SetSequencerCapture(nullptr);

  // The stop dialog opens only once the file has been written and the sequencer has taken it.
  bool written = false;
  for (int dialog : session.user.DialogsShown()) written = written || dialog == IDD_OK_DIALOG;
  int status = !optionsOk ? kExitUsage : written ? kExitDone : kExitMessage;
  if (status == kExitDone && request.wav) {
    const bool showProgress = isatty(STDERR_FILENO);
    int totalMs = -1;
    if (MCIERROR error = RenderWavFile(midi, request.wav, showProgress ? ShowRenderProgress : nullptr, &totalMs)) {
      if (totalMs >= 0) std::fputs("\n", stderr);
      std::fprintf(stderr, "nuv-cli: the WAV file could not be made (sequencer error %u)\n", static_cast<unsigned>(error));
      status = kExitMessage;
    } else if (totalMs >= 0) {
      ShowRenderProgress(totalMs, totalMs, &totalMs);  // done: the whole piece
      std::fputs("\n", stderr);
    }
  }
  if (*midiPath) std::remove(midiPath);
  return status;
}

int RunRender(int argc, char** argv) { return RunPlay(argc, argv, true); }
int RunPlayAloud(int argc, char** argv) { return RunPlay(argc, argv, false); }

}  // namespace

const CliCommand kRenderCommand = {"render", kRenderUsage, RunRender};
const CliCommand kPlayCommand = {"play", kPlayUsage, RunPlayAloud};
