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
  Selector selector;
  if (HWND combo = user.Control(controlId)) {
    selector.entries = combo->entries;
    selector.current = combo->curSel;
    selector.text = combo->text;
  }
  return selector;
}

bool IsMark(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte == kSegnoMark || byte == kToCodaMark;
}

// The measure value the scanner gave a bar entry, -1 when no measure with notes had been closed by
// then. The scanner keeps only the piece's values, so it runs again on a copy of the text in which
// no bar symbol after the entry closes a measure (blanks are passed over); a mark at the entry keeps
// the bar line it looks at.
int MeasureValueOf(const CNuvDlg& dlg, int bar, CNuvDlg& scratch) {
  std::memcpy(scratch.m_noteText, dlg.m_noteText, sizeof scratch.m_noteText);
  scratch.m_noteLen = dlg.m_noteLen;
  scratch.m_meterNum = dlg.m_meterNum;
  const int pos = dlg.m_barPos[bar];
  int kept = -1;
  if (IsMark(dlg.m_noteText[pos])) {
    kept = pos + 1;
    while (kept < dlg.m_noteLen && dlg.m_noteText[kept] == '@') ++kept;
  }
  for (int p = pos + 1; p < dlg.m_noteLen; ++p) {
    const char c = dlg.m_noteText[p];
    if (p != kept && (SymbolIndex(c, kBarSymbols) != 0 || IsMark(c))) scratch.m_noteText[p] = ' ';
  }
  scratch.ScanMeasures();
  return dlg.m_barUsul[bar] == 1 ? scratch.m_usul1 : scratch.m_usul2;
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
  std::string messages = "[";
  for (const ShownMessage& message : session.user.Messages())
    messages += (messages.size() > 1 ? "," : "") + std::string("{\"caption\":") + JsonString(message.caption) +
                ",\"text\":" + JsonString(message.text) + "}";
  messages += "]";
  std::string out = "{";
  out += "\"keyCount\":" + std::to_string(dlg.m_keyCount);
  out += ",\"keySig\":" + JsonInts(dlg.m_keySig, 8);
  out += ",\"meterNum\":" + std::to_string(dlg.m_meterNum);
  out += ",\"meterDen\":" + std::to_string(dlg.m_meterDen);
  out += ",\"noteLen\":" + std::to_string(dlg.m_noteLen);
  out += ",\"barPos\":" + JsonInts(dlg.m_barPos, dlg.m_barCount);
  out += ",\"barUsul\":" + JsonInts(dlg.m_barUsul, dlg.m_barCount);
  out += ",\"usul1\":" + std::to_string(dlg.m_usul1);
  out += ",\"usul2\":" + std::to_string(dlg.m_usul2);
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
    std::printf("  %s %s\n", static_cast<int>(i) == selector.current ? "*" : " ", TerminalText(selector.entries[i]).c_str());
  std::printf("  shown: %s\n", TerminalText(selector.text).c_str());
}

void PrintText(const CliSession& session, const Seen& seen) {
  const CNuvDlg& dlg = session.dlg;
  std::printf("Title: %s\n", TerminalText(seen.title).c_str());
  std::printf("Time signature: %d/%d\n", dlg.m_meterNum, dlg.m_meterDen);
  std::printf("Key signature: %d, alterations by step:", dlg.m_keyCount);
  for (int i = 0; i < 7; ++i) std::printf(" %d", dlg.m_keySig[i]);
  std::printf("\nBars: %d\n", dlg.m_barCount);
  CNuvDlg scratch;
  for (int bar = 0; bar < dlg.m_barCount; ++bar) {
    const int value = MeasureValueOf(dlg, bar, scratch);
    std::printf("  entry %d at %d: usul %d, ", bar, dlg.m_barPos[bar], dlg.m_barUsul[bar]);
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
    if (argument == "--help" || argument == "-h")
      return PrintUsage(kUsage);
    else if (argument == "--json")
      json = true;
    else if (argument.size() > 1 && argument[0] == '-')
      return UsageError(kUsage, "unknown option " + TerminalText(argument));
    else if (path)
      return UsageError(kUsage, "one note file only; " + TerminalText(argument) + " is a second one");
    else
      path = argv[i];
  }
  if (!path) return UsageError(kUsage, "no note file given");

  CliSession session;
  Seen seen;
  session.QueueRead(path);
  // The controls live only while the dialog is open.
  session.user.Do([&seen](HeadlessWindowSystem& user) {
    seen.title = user.TopWindow()->text;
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
