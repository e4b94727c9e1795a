// nuv-cli import: reads a MusicXML or SymbTr score as "&Oku" does and writes the note file it
// becomes (code page 1254, CR LF), which reads back to the same note text, with the settings
// reading the score chose in its trailer, so that it also plays as the score does. What was
// approximated is told on stderr, and the exit status is 3: the note file is written all the same.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Batch.h"
#include "Commands.h"
#include "Files.h"
#include "Said.h"
#include "Terminal.h"
#include "app/ImportText.h"
#include "app/NoteSettings.h"
#include "app/ResourceText.h"
#include "app/ScoreRead.h"
#include "import/ScoreImport.h"
#include "platform/os/SafeOutput.h"
#include "res/Resource.h"

namespace {

constexpr UINT kUsage = IDS_CLI_USAGE_IMPORT;

// A message as the dialog's "Nota oku" box would show it, on stderr: what a score's bytes put in it escaped.
void ShowReadMessage(const std::string& text) {
  std::fprintf(stderr, "%s: %s", ResourceText(IDS_READ_CAPTION), MessageText(text).c_str());
}

int RunImport(int argc, char** argv) {
  std::vector<std::string> inputs;
  const char* out = nullptr;
  const char* partText = nullptr;
  int part = 0, jobs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return PrintUsage(kUsage);
    const bool takes = argument == "-o" || argument == "--part" || argument == "-j" || argument == "--jobs";
    if (takes && i + 1 >= argc) return UsageError(kUsage, Said(IDS_CLI_NEEDS_VALUE, std::string(argument)));
    if (argument == "-o") {
      out = argv[++i];
      if (!*out) return UsageError(kUsage, Said(IDS_CLI_NEEDS_FILE_NOT_EMPTY, "-o"));
    } else if (argument == "--part" || argument == "-j" || argument == "--jobs") {
      const char* text = argv[++i];
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      const long highest = argument == "--part" ? 1000 : 9999;
      if (end == text || *end != '\0' || value < 1 || value > highest)
        return UsageError(kUsage, Said(IDS_CLI_WHOLE_NUMBER, std::string(argument), 1, static_cast<int>(highest),
                                       TerminalText(text)));
      (argument == "--part" ? part : jobs) = static_cast<int>(value);
      if (argument == "--part") partText = text;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return UsageError(kUsage, Said(IDS_CLI_UNKNOWN_OPTION, TerminalText(argument)));
    } else {
      inputs.emplace_back(argv[i]);
    }
  }
  if (inputs.empty()) return UsageError(kUsage, ResourceText(IDS_CLI_NO_SCORE));
  if (!out) return UsageError(kUsage, ResourceText(IDS_CLI_IMPORT_NOTHING));
  if (inputs.size() > 1 || IsFolder(out)) {
    if (!IsFolder(out)) return UsageError(kUsage, ResourceText(IDS_CLI_IMPORT_INTO_FOLDER));
    BatchRequest batch;
    batch.command = "import";
    batch.inputs = inputs;
    batch.outputs.push_back({"-o", FolderPath(out), ".nta"});
    if (partText) batch.options = {"--part", partText};
    batch.jobs = jobs;
    return RunBatch(batch, RunImport);
  }
  const char* in = inputs[0].c_str();
  if (SameFile(out, in)) return UsageError(kUsage, SameFileText(out, in));

  const ScoreFormat format = FormatOfPath(in);
  if (format == ScoreFormat::NoteFile) {
    ShowReadMessage(ImportFaultText({.fault = ImportFault::NotAScoreFormat}));
    return kExitMessage;
  }
  ImportResult result = ImportScoreFile(in, format, part);
  if (result.error) {
    ShowReadMessage(ImportFaultText(result.error));
    return kExitMessage;
  }
  const std::string tooLong = NoteTextTooLong(result.score.fit);
  if (!tooLong.empty()) {
    ShowReadMessage(tooLong);
    return kExitMessage;
  }
  result.score.file.trailer = ScoreTrailer(result.score);
  // Where the piece came from: the score's own name.
  const std::string_view source = in;
  result.score.file.trailer.source = TrailerTextOf(source.substr(source.rfind('/') + 1));
  // Replaced whole or not at all, as every output a user names.
  SafeOutput note;
  const std::string bytes = NoteFileBytes(result.score.file);
  if (!note.Begin(out) || !note.Write(bytes.data(), bytes.size()) || !note.Commit()) {
    std::fprintf(stderr, "%s: %s: %s: %s\n", ResourceText(IDS_READ_CAPTION), ResourceText(IDS_NOT_WRITTEN),
                 TerminalText(out).c_str(), SystemReason(note.Error()));
    return kExitMessage;
  }
  const std::string approximated = ApproximationText(result.score.approximations);
  if (approximated.empty()) return kExitDone;
  ShowReadMessage(approximated);
  return kExitPartly;
}

}  // namespace

const CliCommand kImportCommand = {"import", kUsage, RunImport};
