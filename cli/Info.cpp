// nuv-cli info: reads a note file as "&Oku" does and tells what the program made of it, as a
// musician reads a piece: time and key signature by name, the bars in beats, the usuls that fit with
// their strokes, the one chosen, and what looks like a slip in the bars; then the bar lines with their
// measure values. What the source says the piece is (title, composer, makam, form, tempo) comes first,
// where it says it. With --json the dialog's fields as one JSON object on stdout. Message boxes go to
// stderr as they are shown.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Json.h"
#include "Said.h"
#include "Session.h"
#include "Terminal.h"
#include "app/ResourceText.h"
#include "res/Resource.h"
#include "score/Notation.h"
#include "score/Symbols.h"
#include "score/UsulCatalogue.h"
#include "score/UsulIdentifier.h"

namespace {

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
  return {user.EntriesOf(controlId), user.CurrentEntryOf(controlId), user.TextOf(controlId)};
}

// `info --json` names the catalogue's usuls as earlier versions wrote them, so that a script that
// compares them goes on working; any other text stays as shown.
std::string EarlierName(const std::string& shown) {
  for (const UsulEntry& entry : UsulCatalogue)
    if (entry.name == shown) return std::string(JsonName(entry));
  // The lists' own words too, as the program has always written them, in whichever language the
  // window shows them: a script that reads them keeps working.
  if (shown == ResourceText(IDS_NO_KUDUM)) return "Kudüm yok";
  if (shown == ResourceText(IDS_CHOOSE_USUL)) return "Listeden seciniz";
  return shown;
}
std::vector<std::string> EarlierNames(std::vector<std::string> shown) {
  for (std::string& text : shown) text = EarlierName(text);
  return shown;
}

// The report's words: the run's language in the plain output, and in --json the English words that
// scripts read, in every language.
struct Words {
  bool json = false;
  template <typename... Args>
  std::string operator()(UINT id, const Args&... args) const {
    return json ? SaidIn(Language::English, id, args...) : Said(id, args...);
  }
};

// The note names of the key signature's steps, and the accidentals' Turkish names by code (the
// position in kAccidentals; 0 alters nothing).
constexpr const char* kStepNames[7] = {"mi", "fa", "sol", "la", "si", "do", "re"};
constexpr const char* kAccidentalNames[9] = {"",           "büyük mücenneb diyez", "küçük mücenneb diyez",
                                             "diyez",      "koma diyez",           "natürel",
                                             "koma bemol", "bakiye bemol",         "bemol"};

// "si bakiye bemol (b), do diyez (#)", or "none".
std::string KeySignatureText(const CNuvDlg& dlg, const Words& say) {
  std::string text;
  for (int step = 0; step < 7; ++step) {
    const int code = dlg.m_score.note.keySig[step];
    if (code == 0) continue;
    text += text.empty() ? "" : ", ";
    if (code > 0 && code <= 8)
      text += std::string(kStepNames[step]) + " " + kAccidentalNames[code] + " (" + kAccidentals[code - 1] + ")";
    else
      text += say(IDS_CLI_INFO_KEY_CODE, kStepNames[step], code);
  }
  return text.empty() ? say(IDS_CLI_INFO_NO_KEY) : text;
}

// One kind of bar of the piece: the usul it belongs to (1 or 2), its beats, how many bars have it,
// and the first of them: its number from 1 among all the bars, and the position of its bar line.
struct BarKind {
  int usul;
  int beats;
  int den;  // the denominator the beats are of (the second usul's own, where the file gives one)
  int count = 0;
  int firstBar = 0;
  int firstPos = -1;
};

// The bars of each usul the reading identified, as the notation counts them. Empty when the
// identification failed for the first usul, for then the bars fit no usul; a second usul whose
// identification failed is counted, with no beats of an usul.
std::vector<BarKind> BarKinds(const CNuvDlg& dlg) {
  std::vector<BarKind> kinds;
  const UsulIdentification& found = dlg.m_identification;
  if (!found.usuls[0].Found()) return kinds;
  const NoteFile& note = dlg.m_score.note;
  kinds.push_back({1, found.usuls[0].TimeValue(), UsulDenominator(note, 1)});
  if (found.usuls[1].Found())
    kinds.push_back({2, found.usuls[1].TimeValue(), UsulDenominator(note, 2)});
  else if (found.faultUsul == 2 && found.HasSecondUsul())
    kinds.push_back({2, -1, UsulDenominator(note, 2)});
  const std::array<UsulBars, 2> counted = CountUsulBars(dlg.m_score.note, dlg.m_score.bars);
  for (BarKind& kind : kinds) {
    const UsulBars& bars = counted[static_cast<size_t>(kind.usul - 1)];
    kind.count = bars.count;
    kind.firstBar = bars.firstBar;
    kind.firstPos = bars.firstPos;
  }
  return kinds;
}

// Beats of the denominator as a musician writes them: "9/8".
std::string Beats(const BarKind& kind, int beats) { return std::to_string(beats) + "/" + std::to_string(kind.den); }

// "8 bars, 9/8", and for a piece that changes its usul " and 4 bars, 3/4".
std::string BarsText(const std::vector<BarKind>& kinds) {
  std::string text;
  for (const BarKind& kind : kinds) {
    if (!text.empty()) text += ResourceText(IDS_CLI_INFO_AND);
    const bool one = kind.count == 1;
    text += kind.beats >= 0
                ? Said(one ? IDS_CLI_INFO_BAR_KIND : IDS_CLI_INFO_BAR_KINDS, kind.count, Beats(kind, kind.beats))
                : Said(one ? IDS_CLI_INFO_BAR_NO_USUL : IDS_CLI_INFO_BARS_NO_USUL, kind.count);
  }
  return text;
}

// What a musician should look at before playing: a single bar one beat shorter than the others,
// which the reading takes for a change of usul (beats of one denominator only); bars that do not fill
// the time signature.
std::vector<std::string> Warnings(const CNuvDlg& dlg, const std::vector<BarKind>& kinds, const Words& say) {
  std::vector<std::string> warnings;
  if (kinds.size() == 2 && kinds[1].beats > 0 && kinds[0].den == kinds[1].den) {
    for (int i = 0; i < 2; ++i) {
      const BarKind &shorter = kinds[i], &other = kinds[1 - i];
      if (shorter.count == 1 && shorter.beats + 1 == other.beats)
        warnings.push_back(say(IDS_CLI_INFO_SHORT_BAR, shorter.firstBar, shorter.firstPos,
                               Beats(shorter, shorter.beats), Beats(other, other.beats)));
    }
  }
  const NoteFile& note = dlg.m_score.note;
  if (!kinds.empty() && kinds[0].beats != note.meterNum)
    warnings.push_back(say(kinds[0].beats < note.meterNum ? IDS_CLI_INFO_UNDERFULL : IDS_CLI_INFO_OVERFULL,
                           Beats(kinds[0], kinds[0].beats), note.meterNum, note.meterDen, kinds[0].beats));
  return warnings;
}

// The strokes by their letter in the catalogue's patterns, as the kudüm plays them: the low drum
// "düm", the high one "tek", both at once "tekâ"; in capitals when loud, a capital first letter for
// a middle stroke, small letters when soft, "TEKÂ!" the loudest.
struct StrokeName {
  char letter;
  const char* name;
};
constexpr StrokeName kStrokeNames[] = {
    {'a', "DÜM"}, {'b', "Düm"},  {'c', "düm"},  {'z', "TEK"},   {'y', "Tek"},
    {'x', "tek"}, {'k', "TEKÂ"}, {'h', "Tekâ"}, {'g', "TEKÂ!"},
};

// "DÜM 2 Düm 1 tek 1": each stroke with its beats, ½ and ¼ for the short ones.
std::string StrokesText(std::string_view pattern) {
  std::string text;
  for (size_t i = 0; i + 1 < pattern.size(); i += 2) {
    const char* name = "?";
    for (const StrokeName& stroke : kStrokeNames)
      if (stroke.letter == pattern[i]) name = stroke.name;
    const char length = pattern[i + 1];
    const std::string beats = length == '\'' ? "¼" : length == '!' ? "½" : std::string(1, length);
    text += (text.empty() ? "" : " ") + std::string(name) + " " + beats;
  }
  return text;
}

// What the source says the piece is, as the note file's trailer keeps it (a score read gives its own
// names there): each name with the word the plain output shows it under.
struct PieceName {
  UINT label;       // plain output
  const char* key;  // --json
  std::optional<std::string> NoteTrailer::*member;
};
constexpr PieceName kPieceNames[] = {
    {IDS_CLI_INFO_PIECE, "title", &NoteTrailer::title},
    {IDS_CLI_INFO_COMPOSER, "composer", &NoteTrailer::composer},
    {IDS_CLI_INFO_MAKAM, "makam", &NoteTrailer::makam},
    {IDS_CLI_INFO_FORM, "form", &NoteTrailer::form},
};

// "120 quarters a minute, the second usul 90": the source's tempo; empty when it gives none.
std::string SourceTempoText(const NoteTrailer& trailer) {
  std::string text;
  if (trailer.tempo1) text = Said(IDS_CLI_INFO_TEMPO1, *trailer.tempo1);
  if (trailer.tempo2) text += Said(text.empty() ? IDS_CLI_INFO_TEMPO2_ONLY : IDS_CLI_INFO_TEMPO2, *trailer.tempo2);
  return text;
}

// {"title":"…","tempo1":120}: only what the source gives.
std::string PieceJson(const NoteTrailer& trailer) {
  std::string out;
  for (const PieceName& name : kPieceNames)
    if (trailer.*name.member)
      out += (out.empty() ? "" : ",") + JsonString(name.key) + ":" + JsonString(*(trailer.*name.member));
  for (const auto& [key, tempo] : {std::pair{"tempo1", trailer.tempo1}, std::pair{"tempo2", trailer.tempo2}})
    if (tempo) out += (out.empty() ? "" : ",") + JsonString(key) + ":" + std::to_string(*tempo);
  return "{" + out + "}";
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
  out += "\"keyCount\":" + std::to_string(dlg.m_score.note.keyCount);
  out += ",\"keySig\":" + JsonInts(dlg.m_score.note.keySig, 8);
  out += ",\"meterNum\":" + std::to_string(dlg.m_score.note.meterNum);
  out += ",\"meterDen\":" + std::to_string(dlg.m_score.note.meterDen);
  out += ",\"noteLen\":" + std::to_string(dlg.m_score.note.length);
  out += ",\"barPos\":" + JsonInts(dlg.m_score.bars.pos, dlg.m_score.bars.count);
  out += ",\"barUsul\":" + JsonInts(dlg.m_score.bars.usul, dlg.m_score.bars.count);
  out += ",\"usul1\":" + std::to_string(dlg.m_identification.usuls[0].stageValue);
  out += ",\"usul2\":" + std::to_string(dlg.m_identification.usuls[1].stageValue);
  out += ",\"usulList1\":" + JsonTexts(EarlierNames(seen.usul1.entries));
  out += ",\"usulList2\":" + JsonTexts(EarlierNames(seen.usul2.entries));
  out += ",\"usulSel1\":" + std::to_string(seen.usul1.current);
  out += ",\"usulSel2\":" + std::to_string(seen.usul2.current);
  out += ",\"usulText1\":" + JsonString(EarlierName(seen.usul1.text));
  out += ",\"usulText2\":" + JsonString(EarlierName(seen.usul2.text));
  // The lists and their texts as the window shows them, usul names in Turkish letters.
  out += ",\"usulShown1\":" + JsonTexts(seen.usul1.entries);
  out += ",\"usulShown2\":" + JsonTexts(seen.usul2.entries);
  out += ",\"usulTextShown1\":" + JsonString(seen.usul1.text);
  out += ",\"usulTextShown2\":" + JsonString(seen.usul2.text);
  out += ",\"tempo2\":" + std::to_string(dlg.m_tempo2);
  out += ",\"messages\":" + messages;
  // What the plain output tells a musician; beats -1 for bars that fit no usul.
  const std::vector<BarKind> kinds = BarKinds(dlg);
  const Words english{.json = true};
  out += ",\"keySignature\":" + JsonString(KeySignatureText(dlg, english));
  std::string bars = "[";
  for (const BarKind& kind : kinds)
    bars += (bars.size() > 1 ? "," : "") + std::string("{\"usul\":") + std::to_string(kind.usul) +
            ",\"count\":" + std::to_string(kind.count) + ",\"beats\":" + std::to_string(kind.beats) + "}";
  out += ",\"bars\":" + bars + "]";
  out += ",\"warnings\":" + JsonTexts(Warnings(dlg, kinds, english));
  out += ",\"title\":" + JsonString(seen.title);
  out += ",\"tempo1\":" + std::to_string(dlg.m_tempo1);
  out += ",\"piece\":" + PieceJson(dlg.m_score.note.trailer);
  out += "}\n";
  std::fputs(out.c_str(), stdout);
}

// The usuls of one kind of bar, with their beats and strokes, the chosen one marked.
void PrintUsuls(const CNuvDlg& dlg, const BarKind& kind, const Selector& selector) {
  const int first = dlg.m_identification.usuls[kind.usul - 1].family.first;
  std::fputs(Said(kind.usul == 2 ? IDS_CLI_INFO_USULS_SECOND : IDS_CLI_INFO_USULS, kind.beats).c_str(), stdout);
  for (int i = 0; i + 1 < static_cast<int>(selector.entries.size()); ++i) {
    const UsulEntry& usul = UsulCatalogue[first + i];
    std::printf("  %s %s: %s\n", i == selector.current ? "*" : " ", selector.entries[i].c_str(),
                StrokesText(usul.pattern).c_str());
  }
}

std::string ChosenText(const Selector& selector) {
  const int last = static_cast<int>(selector.entries.size()) - 1;
  return selector.current >= 0 && selector.current < last ? selector.entries[selector.current]
                                                          : ResourceText(IDS_CLI_INFO_NONE_CHOSEN);
}

// A line of the report on stdout.
template <typename... Args>
void Report(UINT id, const Args&... args) {
  std::fputs(Said(id, args...).c_str(), stdout);
}

void PrintText(const CliSession& session, const Seen& seen) {
  const CNuvDlg& dlg = session.dlg;
  const NoteFile& note = dlg.m_score.note;
  Report(IDS_CLI_INFO_TITLE, TerminalText(seen.title));
  for (const PieceName& name : kPieceNames)
    if (note.trailer.*name.member)
      std::printf("%s: %s\n", ResourceText(name.label), TerminalText(*(note.trailer.*name.member)).c_str());
  const std::string tempo = SourceTempoText(note.trailer);
  if (!tempo.empty()) Report(IDS_CLI_INFO_TEMPO, tempo);
  Report(IDS_CLI_INFO_METER, note.meterNum, note.meterDen);
  Report(IDS_CLI_INFO_NOTE_TEXT, note.length > 0 ? note.length - 1 : 0, kMaxNoteLen);
  Report(IDS_CLI_INFO_LIMITS, kMaxBars, kTrackBufSize, kTrackBufSize / kNoteBytes / 1000 * 1000);
  const Words say;
  Report(IDS_CLI_INFO_KEY, KeySignatureText(dlg, say));
  const std::vector<BarKind> kinds = BarKinds(dlg);
  if (kinds.empty()) {
    Report(IDS_CLI_INFO_NO_BARS);
  } else {
    Report(IDS_CLI_INFO_BARS, BarsText(kinds));
    PrintUsuls(dlg, kinds[0], seen.usul1);
    const bool second = kinds.size() > 1 && kinds[1].beats > 0;
    if (second) PrintUsuls(dlg, kinds[1], seen.usul2);
    Report(IDS_CLI_INFO_USUL, ChosenText(seen.usul1));
    if (second) Report(IDS_CLI_INFO_SECOND_USUL, ChosenText(seen.usul2), dlg.m_tempo2);
    std::printf("\n");
  }
  for (const std::string& warning : Warnings(dlg, kinds, say)) Report(IDS_CLI_INFO_WARNING, warning);
  Report(IDS_CLI_INFO_BAR_LINES, dlg.m_score.bars.count);
  for (int bar = 0; bar < dlg.m_score.bars.count; ++bar) {
    const int value = dlg.m_score.bars.value[bar];  // the scanner's, -1 before the first measure with notes
    const int pos = dlg.m_score.bars.pos[bar], usul = dlg.m_score.bars.usul[bar];
    if (value < 0)
      Report(IDS_CLI_INFO_ENTRY_EARLY, bar, pos, usul);
    else
      Report(IDS_CLI_INFO_ENTRY, bar, pos, usul, value);
  }
}

int RunInfo(int argc, char** argv) {
  bool json = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h")
      return PrintUsage(IDS_CLI_USAGE_INFO);
    else if (argument == "--json")
      json = true;
    else if (argument.size() > 1 && argument[0] == '-')
      return UsageError(IDS_CLI_USAGE_INFO, Said(IDS_CLI_UNKNOWN_OPTION, TerminalText(argument)));
    else if (path)
      return UsageError(IDS_CLI_USAGE_INFO, Said(IDS_CLI_ONE_NOTE_FILE, TerminalText(argument)));
    else
      path = argv[i];
  }
  if (!path) return UsageError(IDS_CLI_USAGE_INFO, ResourceText(IDS_CLI_NO_NOTE_FILE));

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
  // Read, but with what was approximated or passed over told: as render and play, 3.
  if (!session.dlg.m_fileLoaded || session.dlg.m_score.note.length < 0) return kExitMessage;
  return session.MessageShown() ? kExitPartly : kExitDone;
}

}  // namespace

const CliCommand kInfoCommand = {"info", IDS_CLI_USAGE_INFO, RunInfo};
