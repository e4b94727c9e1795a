// nuv-cli render and nuv-cli play: read a note file as "&Oku" does, set the dialog's controls from
// the options as a user would, and press "&Nuv". render keeps the MIDI file the Play command makes
// in memory and writes it into OUT, playing nothing; play plays it, with the stop dialog as a
// prompt in the terminal.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Batch.h"
#include "Commands.h"
#include "Files.h"
#include "Session.h"
#include "Terminal.h"
#include "app/NoteSettings.h"
#include "app/PlayerDlg.h"
#include "platform/mci/Mci.h"
#include "platform/os/SafeOutput.h"
#include "platform/os/TempFile.h"
#include "score/EntryMatch.h"

namespace {

constexpr std::string_view kRenderUsage =
    "nuv-cli render FILE.nta... [-o OUT.mid|DIR/] [--wav OUT.wav|DIR/] [-j N] [--aheng A] [--inst1 I] [--inst2 I] "
    "[--usul1 U] [--usul2 U] [--tempo1 N] [--tempo2 N] [--volume1 N] [--volume2 N] [--kudum-volume N] [--gain G]";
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
  const char* gain = nullptr;             // the synthesizer's, not a control's
  const char* values[kOptionCount] = {};  // by option, nullptr where it was not given
  bool help = false;

  bool Given(std::string_view name) const {
    for (int option = 0; option < kOptionCount; ++option)
      if (kControlOptions[option].name == name) return values[option] != nullptr;
    return false;
  }
};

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
      if (!(request.jobs = takeValue())) return named + " needs a value";
      continue;
    }
    if (render && (argument == "-o" || argument == "--wav")) {
      const char* path = takeValue();
      if (!path) return named + " needs a file name";
      if (!*path) return named + " needs a file name, not an empty one";
      // "-" is standard output, written as the pipe or device it is.
      (argument == "-o" ? request.out : request.wav) = std::string_view(path) == "-" ? "/dev/stdout" : path;
      continue;
    }
    if (argument == "--gain") {
      if (!(request.gain = takeValue())) return named + " needs a value";
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      int option = 0;
      while (option < kOptionCount && kControlOptions[option].name != argument) ++option;
      if (option == kOptionCount) return "unknown option " + TerminalText(named);
      if (!(request.values[option] = takeValue())) return named + " needs a value";
      continue;
    }
    if (request.path && !render) return "one note file only; " + TerminalText(argv[i]) + " is a second one";
    if (!request.path) request.path = argv[i];
    request.paths.emplace_back(argv[i]);
  }
  if (!request.path) return "no note file given";
  if (request.jobs) {
    const std::string_view jobs = request.jobs;
    if (jobs.empty() || jobs.size() > 4 ||
        !std::all_of(jobs.begin(), jobs.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        std::atoi(request.jobs) < 1)
      return "-j takes a whole number from 1 to 9999, not " + TerminalText(jobs);
  }
  if (render && !request.out && !request.wav) return "nothing to write: give -o OUT.mid, --wav OUT.wav or both";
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
      return std::string(range.name) + " takes a whole number from " + std::to_string(range.lowest) + " to " +
             std::to_string(range.highest) + ", not " + TerminalText(text);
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
    std::fprintf(stderr, "nuv-cli: %s could be: %s\n", option.c_str(), EntryList(entries, match.candidates).c_str());
  else if (match.closest < 0)
    std::fprintf(stderr, "nuv-cli: %s names no entry; it takes one of: (none: the list is empty)\n", option.c_str());
  else
    std::fprintf(stderr, "nuv-cli: %s names no entry; did you mean %s? It takes one of: %s\n", option.c_str(),
                 entries[match.closest].c_str(), EntryList(entries).c_str());
  return false;
}

// Tells which names a usul selector takes when the reading left the choice to the user.
void HintUsulChoice(const HeadlessWindowSystem& user, int controlId, std::string_view option) {
  const std::vector<std::string> entries = user.EntriesOf(controlId);
  if (entries.size() < 3 || user.CurrentEntryOf(controlId) != static_cast<int>(entries.size()) - 1) return;
  const std::vector<std::string> names(entries.begin(), entries.end() - 1);
  std::fprintf(stderr, "nuv-cli: no usul chosen, so the kudüm stays silent; %.*s takes one of: %s\n",
               static_cast<int>(option.size()), option.data(), EntryList(names).c_str());
}

// The stop dialog's view on one line: the usul and its cycle as letters, the stroke now sounding in
// brackets (or the line that says no kudüm is heard), the bar and the time; cut to `columns`.
std::string ViewLine(const HeadlessWindowSystem& user, int columns) {
  std::string line = "\r ";
  const auto add = [&line](const std::string& part) {
    if (!part.empty()) line += " " + part + " ";
  };
  add(user.TextOf(IDC_PLAY_USUL));
  add(user.StripTextOf(IDC_PLAY_CYCLE));
  add(user.TextOf(IDC_PLAY_BAR));
  add(user.TextOf(IDC_PLAY_TIME));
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
  if (user.TopDialogId() != IDD_OK_DIALOG) return;  // the piece did not get that far
  const bool showProgress = isatty(STDERR_FILENO);
  std::fprintf(stderr, "%s [Enter]\n", user.TopTitle().c_str());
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
    std::fprintf(stderr, "nuv-cli: %s takes a number from %g to %g, not \"%s\"\n", name, kMinGain, kMaxGain,
                 TerminalText(value).c_str());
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

int RunRender(int argc, char** argv);

// An output that could not be made or written, by its path and the system's reason.
int OutputError(const std::string& path, int error) {
  std::fprintf(stderr, "nuv-cli: %s: %s\n", TerminalText(path).c_str(), std::strerror(error ? error : EIO));
  return kExitMessage;
}

// The temporary MIDI file that could not be made, by the folder it was to be made in and the reason.
int TempFolderError(int error) {
  std::fprintf(stderr, "nuv-cli: the temporary MIDI file in %s: %s\n", TerminalText(TempFolder()).c_str(),
               std::strerror(error ? error : EIO));
  return kExitMessage;
}

// Several note files, or outputs into folders: each rendering in a copy of this process of its own.
int RenderIntoFolders(const PlayRequest& request) {
  BatchRequest batch;
  batch.command = "render";
  batch.inputs = request.paths;
  if (request.out) batch.outputs.push_back({"-o", FolderPath(request.out), ".mid"});
  if (request.wav) batch.outputs.push_back({"--wav", FolderPath(request.wav), ".wav"});
  for (int option = 0; option < kOptionCount; ++option)
    if (request.values[option])
      batch.options.push_back(std::string(kControlOptions[option].name) + "=" + request.values[option]);
  if (request.gain) batch.options.push_back(std::string("--gain=") + request.gain);
  batch.jobs = request.jobs ? std::atoi(request.jobs) : 0;
  return RunBatch(batch, RunRender);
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

// The WAV file, into `temp` (the output's fresh file), from the MIDI file the Play command wrote,
// with a progress line on a terminal; `wav` is the output as the user named it.
int MakeWavFile(const std::string& midi, const std::string& temp, const char* wav) {
  const bool showProgress = isatty(STDERR_FILENO);
  int totalMs = -1;
  if (MCIERROR error =
          RenderWavFile(midi.c_str(), temp.c_str(), showProgress ? ShowRenderProgress : nullptr, &totalMs)) {
    if (totalMs >= 0) std::fputs("\n", stderr);
    // Said as a press says it: which library, SoundFont or file, and why.
    if (SequencerFileError())
      OutputError(wav, SequencerFileError());
    else
      std::fprintf(stderr, "nuv-cli: the WAV file could not be made: %s\n",
                   TerminalText(SequencerFailureText(GetSequencerFailure(error))).c_str());
    return kExitMessage;
  }
  if (totalMs >= 0) {
    ShowRenderProgress(totalMs, totalMs, &totalMs);  // done: the whole piece
    std::fputs("\n", stderr);
  }
  return kExitDone;
}

// The bytes the Play command kept, as -o and --wav need them: into -o's fresh file, and for the
// WAV into `midiPath` when there is one (no -o, or one that goes to a device or a pipe, which
// cannot be read back), else from -o's fresh file. A device or a pipe gets the bytes only once the
// WAV file is made. kExitDone, or the status of the output that failed.
int WriteRendered(const std::vector<unsigned char>& bytes, const PlayRequest& request, SafeOutput& midiOut,
                  SafeOutput& wavOut, const char* midiPath) {
  const auto writeOut = [&] {
    return midiOut.Write(bytes.data(), bytes.size()) ? kExitDone : OutputError(request.out, midiOut.Error());
  };
  if (request.out && !midiOut.Direct())
    if (const int status = writeOut(); status != kExitDone) return status;
  if (*midiPath) {
    FILE* file = std::fopen(midiPath, "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file) written = std::fclose(file) == 0 && written;
    if (!written) return OutputError(midiPath, errno);
  }
  if (request.wav)
    if (const int status = MakeWavFile(*midiPath ? midiPath : midiOut.TempPath(), wavOut.TempPath(), request.wav);
        status != kExitDone)
      return status;
  return request.out && midiOut.Direct() ? writeOut() : kExitDone;
}

int RunPlay(int argc, char** argv, bool render) {
  const std::string_view usage = render ? kRenderUsage : kPlayUsage;
  PlayRequest request;
  if (const std::string wrong = ParseArguments(argc, argv, render, request); !wrong.empty())
    return UsageError(usage, wrong);
  if (request.help) return PrintUsage(usage);
  if (!CheckGain(request.gain)) return kExitUsage;
  const bool outFolder = request.out && IsFolder(request.out), wavFolder = request.wav && IsFolder(request.wav);
  if (request.paths.size() > 1 || outFolder || wavFolder) {
    if ((request.out && !outFolder) || (request.wav && !wavFolder))
      return UsageError(usage, "several note files are written into a folder: -o DIR/ and --wav DIR/");
    return RenderIntoFolders(request);
  }
  if (const std::string wrong = SameFileError(request); !wrong.empty()) return UsageError(usage, wrong);

  // The sound is made ready while the note file is read.
  if (!render) PrepareSequencer();
  CliSession session;
  bool optionsOk = true, pressed = false;
  session.QueueRead(request.path);
  session.user.Do([&](HeadlessWindowSystem& user) {
    // A file that was not read, or whose note line failed, has nothing to play: nothing is written.
    if (!session.dlg.m_fileLoaded || session.dlg.m_score.note.length < 0) return;
    optionsOk = SetControls(user, request);
    if (!optionsOk) return;
    if (!request.Given("--usul1")) HintUsulChoice(user, IDC_USUL1, "--usul1");
    if (!request.Given("--usul2")) HintUsulChoice(user, IDC_USUL2, "--usul2");
    user.Press(IDC_PLAY);
    pressed = true;
    if (!render) user.Do(PromptToStop);
    // A rendering closes the stop dialog at once; the queue is empty then.
  });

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
  int status = !optionsOk ? kExitUsage : session.StopShown() && !session.MessageAfterStop() ? kExitDone : kExitMessage;
  // The "file" driver's sound takes its file's name once the device has closed: played whole, it
  // may still fail to (a full disk at the header, a folder put in its place).
  if (pressed && status == kExitDone && !render && SequencerFileError())
    status = OutputError(SequencerAudioFile(), SequencerFileError());
  if (status == kExitDone && render)
    status = WriteRendered(session.dlg.m_playOutput.bytes, request, midiOut, wavOut, midiPath);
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
