// nuv-cli engrave and nuv-cli export: read a note file (or a score) as "&Oku" does, take the usuls and
// metronomes as the dialog would, and write the piece as a page of music through LilyPond (PDF,
// SVG, PNG, or the LilyPond text itself) or as MusicXML (.musicxml, or .mxl compressed).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "Files.h"
#include "Said.h"
#include "Session.h"
#include "Terminal.h"
#include "app/ScoreExport.h"
#include "engrave/LilypondText.h"
#include "engrave/MusicXmlText.h"
#include "platform/os/Lilypond.h"
#include "score/EntryMatch.h"

namespace {

constexpr UINT kEngraveUsage = IDS_CLI_USAGE_ENGRAVE;
constexpr UINT kExportUsage = IDS_CLI_USAGE_EXPORT;

struct Request {
  const char* path = nullptr;
  const char* out = nullptr;
  const char* usul[2] = {};
  const char* tempo[2] = {};
  bool help = false;
};

std::string Parse(int argc, char** argv, Request& request) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      request.help = true;
      return "";
    }
    const char* value = nullptr;
    const size_t equals = argument.find('=');
    if (argument.size() > 2 && argument.starts_with("--") && equals != std::string_view::npos) {
      value = argv[i] + equals + 1;
      argument = argument.substr(0, equals);
    }
    const std::string named(argument);
    const auto take = [&]() -> const char* { return value ? value : i + 1 < argc ? argv[++i] : nullptr; };
    const char** slot = argument == "-o"         ? &request.out
                        : argument == "--usul1"  ? &request.usul[0]
                        : argument == "--usul2"  ? &request.usul[1]
                        : argument == "--tempo1" ? &request.tempo[0]
                        : argument == "--tempo2" ? &request.tempo[1]
                                                 : nullptr;
    if (slot) {
      if (!(*slot = take())) return Said(IDS_CLI_NEEDS_VALUE, named);
      if (!**slot) return Said(IDS_CLI_NEEDS_VALUE_NOT_EMPTY, named);
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') return Said(IDS_CLI_UNKNOWN_OPTION, TerminalText(named));
    if (request.path) return Said(IDS_CLI_ONE_FILE, TerminalText(argv[i]));
    request.path = argv[i];
  }
  if (!request.path) return ResourceText(IDS_CLI_NO_NOTE_FILE);
  if (!request.out) return ResourceText(IDS_CLI_ENGRAVE_NOTHING);
  for (int side = 0; side < 2; ++side) {
    const char* text = request.tempo[side];
    if (!text) continue;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 4 || value > 60000000 || !std::isdigit(static_cast<unsigned char>(*text)))
      return Said(IDS_CLI_WHOLE_NUMBER, side == 0 ? "--tempo1" : "--tempo2", 4, 60000000, TerminalText(text));
  }
  return "";
}

// The usul a selector chooses after reading, or the one its option names: the catalogue index, -1
// for "Kudüm yok". False, and why on stderr, when the option names no entry or several.
bool ChosenUsul(const CliSession& session, int controlId, int first, const char* option, const char* name, int& usul) {
  const std::vector<std::string> entries = session.user.EntriesOf(controlId);
  int entry = session.user.CurrentEntryOf(controlId);
  if (name) {
    const EntryMatch match = MatchEntry(entries, name);
    if (match.entry < 0) {
      std::string list;
      for (size_t i = 0; i < entries.size(); ++i) list += (i ? ", " : "") + std::to_string(i) + " " + entries[i];
      Complain(IDS_CLI_NO_SINGLE_ENTRY, std::string(option) + " " + TerminalText(name),
               list.empty() ? std::string(ResourceText(IDS_CLI_LIST_EMPTY)) : list);
      return false;
    }
    entry = match.entry;
  }
  // The last entry is "Kudüm yok".
  usul = first >= 0 && entry >= 0 && entry + 1 < static_cast<int>(entries.size()) ? first + entry : -1;
  return true;
}

struct ReadPiece {
  int status = kExitDone;  // kExitMessage: nothing to engrave; kExitUsage: a wrong option
  bool message = false;    // a message was shown while reading
  Engraving engraving;
};

ReadPiece Read(const Request& request) {
  ReadPiece piece;
  CliSession session;
  session.QueueRead(request.path);
  session.user.Do([&](HeadlessWindowSystem&) {
    const CNuvDlg& dlg = session.dlg;
    if (!dlg.m_fileLoaded || dlg.m_score.note.length < 0) {
      piece.status = kExitMessage;
      return;
    }
    EngraveSettings settings;
    if (!ChosenUsul(session, IDC_USUL1, dlg.m_identification.usuls[0].family.first, "--usul1", request.usul[0],
                    settings.usul1) ||
        !ChosenUsul(session, IDC_USUL2, dlg.m_identification.usuls[1].family.first, "--usul2", request.usul[1],
                    settings.usul2)) {
      piece.status = kExitUsage;
      return;
    }
    settings.tempo1 = request.tempo[0] ? std::atoi(request.tempo[0]) : static_cast<int>(dlg.m_tempo1);
    settings.tempo2 = request.tempo[1] ? std::atoi(request.tempo[1]) : static_cast<int>(dlg.m_tempo2);
    settings.title = TerminalText(PieceTitle(request.path));
    TakePieceSettings(dlg.m_score.note, settings);
    piece.engraving = BuildEngraving(dlg.m_score, settings);
  });
  session.Run();
  if (piece.status == kExitDone && !session.dlg.m_fileLoaded) piece.status = kExitMessage;
  piece.message = session.MessageShown();
  return piece;
}

// Written whole or not at all.
int WriteOutput(const char* path, std::string_view bytes) {
  if (const int error = WriteWholeFile(path, bytes)) return OutputError(path, error);
  return kExitDone;
}

// The status of a piece written: what reading told or what the page left out makes it partly done.
int Done(const ReadPiece& piece) {
  if (!piece.engraving.passedOver.empty()) {
    std::string positions;
    for (const int pos : piece.engraving.passedOver) positions += (positions.empty() ? "" : ", ") + std::to_string(pos);
    Complain(IDS_CLI_LEFT_OUT, positions);
  }
  return piece.message || !piece.engraving.passedOver.empty() ? kExitPartly : kExitDone;
}

int RunEngrave(int argc, char** argv) {
  Request request;
  if (const std::string wrong = Parse(argc, argv, request); !wrong.empty()) return UsageError(kEngraveUsage, wrong);
  if (request.help) return PrintUsage(kEngraveUsage);
  const std::string_view kind = PageKindOf(request.out);
  if (kind.empty()) return UsageError(kEngraveUsage, ResourceText(IDS_CLI_PAGE_KIND));
  if (std::string_view(request.path) != "-" && SameFile(request.out, request.path))
    return UsageError(kEngraveUsage, SameFileText(request.out, request.path));

  const ReadPiece piece = Read(request);
  if (piece.status != kExitDone) return piece.status;
  LilypondText ly = WriteLilypond(piece.engraving);
  if (kind == ".ly") {
    const int status = WriteOutput(request.out, ly.text);
    return status == kExitDone ? Done(piece) : status;
  }
  const int limit = LilypondTimeLimit();
  const EngravedPage page = EngravePage(std::move(ly.text), kind, limit);
  if (!page.madeFiles) return OutputError(ResourceText(IDS_CLI_TEMP_LILYPOND), page.error);
  const LilypondRun& run = page.run;
  if (!run.started) {
    if (run.startError == ENOENT)
      Complain(IDS_CLI_NO_LILYPOND);
    else
      Complain(IDS_CLI_LILYPOND_NOT_RUN, SystemReason(run.startError));
    return kExitMessage;
  }
  if (!run.Succeeded()) {
    if (run.timedOut)
      Complain(IDS_CLI_LILYPOND_TIMEOUT, limit);
    else
      Complain(IDS_CLI_LILYPOND_FAILED, run.status);
    std::fputs(TerminalText(run.messages).c_str(), stderr);
    if (!run.messages.empty() && run.messages.back() != '\n') std::fputs("\n", stderr);
    return kExitMessage;
  }
  if (page.error) {
    Complain(IDS_CLI_LILYPOND_NO_FILE, std::string(kind.substr(1)), SystemReason(page.error));
    std::fputs(TerminalText(run.messages).c_str(), stderr);
    return kExitMessage;
  }
  const int status = WriteOutput(request.out, page.bytes);
  return status == kExitDone ? Done(piece) : status;
}

int RunExport(int argc, char** argv) {
  Request request;
  if (const std::string wrong = Parse(argc, argv, request); !wrong.empty()) return UsageError(kExportUsage, wrong);
  if (request.help) return PrintUsage(kExportUsage);
  const bool mxl = EndsWithFolded(request.out, ".mxl");
  if (!mxl && !EndsWithFolded(request.out, ".musicxml") && !EndsWithFolded(request.out, ".xml"))
    return UsageError(kExportUsage, ResourceText(IDS_CLI_MUSICXML_KIND));
  if (std::string_view(request.path) != "-" && SameFile(request.out, request.path))
    return UsageError(kExportUsage, SameFileText(request.out, request.path));
  const ReadPiece piece = Read(request);
  if (piece.status != kExitDone) return piece.status;
  std::string bytes = WriteMusicXml(piece.engraving);
  if (mxl) {
    std::string why;
    bytes = MxlBytes(bytes, why);
    if (bytes.empty()) {
      Complain(IDS_CLI_MXL_NOT_MADE, TerminalText(request.out), why);
      return kExitMessage;
    }
  }
  const int status = WriteOutput(request.out, bytes);
  return status == kExitDone ? Done(piece) : status;
}

}  // namespace

const CliCommand kEngraveCommand = {"engrave", kEngraveUsage, RunEngrave};
const CliCommand kExportCommand = {"export", kExportUsage, RunExport};
