// nuv-cli info: reads a note file as "&Oku" does and tells what the program made of it: time and
// key signature, the bars and their measure values, the usul selectors, the second metronome.
// With --json the same as one JSON object on stdout. Message boxes go to stderr as they are shown.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "score/Symbols.h"

namespace {

constexpr std::string_view kUsage = "nuv-cli info [--json] FILE.nta";

// A usul selector as the user sees it, taken while the dialog is open.
struct Selector {
  std::vector<std::string> entries;
  int current = -1;
  std::string text;
};

struct Seen {
  std::string title;
  Selector usul1, usul2;
};

Selector SelectorOf(const HeadlessWindowSystem& user, int controlId) {
  return {user.EntriesOf(controlId), user.CurrentEntryOf(controlId), user.TextOf(controlId)};
}

// The measure value the scanner gave a bar entry, -1 when no measure with notes had been closed by
// then. The scanner keeps only the piece's values, so it runs again on a copy of the text in which
// no bar symbol after the entry closes a measure (blanks are passed over); a mark at the entry keeps
// the bar line it looks at.
int MeasureValueOf(const Score& score, int bar, Score& scratch) {
  const NoteFile& note = score.note;
  scratch.note = note;
  const int pos = score.bars.pos[bar];
  int kept = -1;
  if (IsMark(note.text[pos])) {
    kept = pos + 1;
    while (kept < note.length && note.text[kept] == '@') ++kept;
  }
  for (int p = pos + 1; p < note.length; ++p) {
    const char c = note.text[p];
    if (p != kept && (SymbolIndex(c, kBarSymbols) != 0 || IsMark(c))) scratch.note.text[p] = ' ';
  }
  ScanMeasures(scratch.note, scratch.bars);
  return score.bars.usul[bar] == 1 ? scratch.bars.usul1 : scratch.bars.usul2;
}

std::string JsonInts(const int* values, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out + "]";
}

std::string JsonTexts(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i ? "," : "") + JsonString(texts[i]);
  return out + "]";
}

void PrintJson(const CliSession& session, const Seen& seen) {
  const CNuvDlg& dlg = session.dlg;
  const NoteFile& note = dlg.m_score.note;
  const BarTable& bars = dlg.m_score.bars;
  std::string messages = "[";
  for (const ShownMessage& message : session.user.Messages())
    messages += (messages.size() > 1 ? "," : "") + std::string("{\"caption\":") + JsonString(message.caption) +
                ",\"text\":" + JsonString(message.text) + "}";
  messages += "]";
  std::string out = "{";
  out += "\"keyCount\":" + std::to_string(note.keyCount);
  out += ",\"keySig\":" + JsonInts(note.keySig, 8);
  out += ",\"meterNum\":" + std::to_string(note.meterNum);
  out += ",\"meterDen\":" + std::to_string(note.meterDen);
  out += ",\"noteLen\":" + std::to_string(note.length);
  out += ",\"barPos\":" + JsonInts(bars.pos, bars.count);
  out += ",\"barUsul\":" + JsonInts(bars.usul, bars.count);
  out += ",\"usul1\":" + std::to_string(bars.usul1);
  out += ",\"usul2\":" + std::to_string(bars.usul2);
  out += ",\"usulList1\":" + JsonTexts(seen.usul1.entries);
  out += ",\"usulList2\":" + JsonTexts(seen.usul2.entries);
  out += ",\"usulSel1\":" + std::to_string(seen.usul1.current);
  out += ",\"usulSel2\":" + std::to_string(seen.usul2.current);
  out += ",\"usulText1\":" + JsonString(seen.usul1.text);
  out += ",\"usulText2\":" + JsonString(seen.usul2.text);
  out += ",\"tempo2\":" + std::to_string(dlg.m_tempo2);
  out += ",\"messages\":" + messages;
  out += ",\"title\":" + JsonString(seen.title);
  out += "}\n";
  std::fputs(out.c_str(), stdout);
}

void PrintSelector(const char* label, const Selector& selector) {
  if (selector.entries.empty()) {
    std::printf("%s: no entries\n", label);
    return;
  }
  std::printf("%s:\n", label);
  for (size_t i = 0; i < selector.entries.size(); ++i)
    std::printf("  %s %s\n", static_cast<int>(i) == selector.current ? "*" : " ", selector.entries[i].c_str());
  std::printf("  shown: %s\n", selector.text.c_str());
}

void PrintText(const CliSession& session, const Seen& seen) {
  const CNuvDlg& dlg = session.dlg;
  const NoteFile& note = dlg.m_score.note;
  const BarTable& bars = dlg.m_score.bars;
  std::printf("Title: %s\n", seen.title.c_str());
  std::printf("Time signature: %d/%d\n", note.meterNum, note.meterDen);
  std::printf("Key signature: %d, alterations by step:", note.keyCount);
  for (int i = 0; i < 7; ++i) std::printf(" %d", note.keySig[i]);
  std::printf("\nBars: %d\n", bars.count);
  Score scratch;
  for (int bar = 0; bar < bars.count; ++bar) {
    const int value = MeasureValueOf(dlg.m_score, bar, scratch);
    std::printf("  entry %d at %d: usul %d, ", bar, bars.pos[bar], bars.usul[bar]);
    if (value < 0)
      std::printf("no measure yet\n");
    else
      std::printf("measure value %d\n", value);
  }
  PrintSelector("Usul 1", seen.usul1);
  PrintSelector("Usul 2", seen.usul2);
  std::printf("Second metronome: %u\n", dlg.m_tempo2);
}

int RunInfo(int argc, char** argv) {
  bool json = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--json")
      json = true;
    else if (argument.size() > 1 && argument[0] == '-')
      return UsageError(kUsage);
    else if (path)
      return UsageError(kUsage);
    else
      path = argv[i];
  }
  if (!path) return UsageError(kUsage);

  CliSession session;
  Seen seen;
  session.QueueRead(path);
  // The controls live only while the dialog is open.
  session.user.Do([&seen](HeadlessWindowSystem& user) {
    seen.title = user.TopTitle();
    seen.usul1 = SelectorOf(user, IDC_USUL1);
    seen.usul2 = SelectorOf(user, IDC_USUL2);
  });
  session.Run();

  if (json)
    PrintJson(session, seen);
  else if (session.dlg.m_fileLoaded)
    PrintText(session, seen);
  return session.MessageShown() ? kExitMessage : kExitDone;
}

}  // namespace

const CliCommand kInfoCommand = {"info", kUsage, RunInfo};
