// nuv-cli info: reads a note file as "&Oku" does and tells what the program made of it: time and
// key signature, the bars and their measure values, the usul selectors, the second metronome.
// With --json the same as one JSON object on stdout. Message boxes go to stderr as they are shown.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"

namespace {

constexpr std::string_view kUsage = "nuv-cli info [--json] FILE.nta";

// Bytes of a note or rest of a usual length in a track: three events and their deltas.
constexpr int kNoteBytes = 13;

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
    std::printf("  %s %s\n", static_cast<int>(i) == selector.current ? "*" : " ", selector.entries[i].c_str());
  std::printf("  shown: %s\n", selector.text.c_str());
}

void PrintText(const CliSession& session, const Seen& seen) {
  const CNuvDlg& dlg = session.dlg;
  std::printf("Title: %s\n", seen.title.c_str());
  std::printf("Time signature: %d/%d\n", dlg.m_meterNum, dlg.m_meterDen);
  std::printf("Key signature: %d, alterations by step:", dlg.m_keyCount);
  for (int i = 0; i < 7; ++i) std::printf(" %d", dlg.m_keySig[i]);
  std::printf("\nNote text: %d characters; a note line holds %d, a carriage return at its end counted\n",
              dlg.m_noteLen > 0 ? dlg.m_noteLen - 1 : 0, kMaxNoteLen);
  std::printf("Limits: %d bars listed (bar symbols past them are measured all the same); %d bytes a track, "
              "some %d notes and rests with the repeats played out\n",
              kMaxBars, kTrackBufSize, kTrackBufSize / kNoteBytes / 1000 * 1000);
  std::printf("Bars: %d\n", dlg.m_barCount);
  for (int bar = 0; bar < dlg.m_barCount; ++bar) {
    const int value = dlg.m_barValue[bar];  // the scanner's, -1 before the first measure with notes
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
