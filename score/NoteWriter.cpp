// The note writer: a note file's bytes from its header, note text and trailer, and a note text made in
// memory (an imported score's) checked against the note line and the bar table, and stored as the
// reader stores a line.
#include <climits>
#include <cstring>

#include "BarTable.h"
#include "NoteFile.h"
#include "Symbols.h"

std::string NoteFileBytes(const std::vector<KeyPair>& keyPairs, int meterNum, int meterDen, std::string_view noteLine) {
  std::string bytes;
  const auto line = [&](std::string_view text) {
    bytes += text;
    bytes += "\r\n";
  };
  line(std::to_string(static_cast<int>(keyPairs.size()) - 1));
  for (const auto& [code, step] : keyPairs) {
    line(std::to_string(code));
    line(std::to_string(step));
  }
  line(std::to_string(meterNum));
  line(std::to_string(meterDen));
  line(noteLine);
  return bytes;
}

std::vector<KeyPair> KeyPairs(const NoteFile& note) {
  std::vector<KeyPair> pairs;
  for (int step = 0; step < 7; ++step)
    if (note.keySig[step] != 0) pairs.emplace_back(note.keySig[step], step);
  if (pairs.empty()) pairs.emplace_back(0, 0);
  return pairs;
}

std::string NoteFileBytes(const NoteFile& note) {
  return NoteFileBytes(KeyPairs(note), note.meterNum, note.meterDen, note.Text()) + TrailerBytes(note.trailer);
}

NoteTextFit CheckNoteText(std::string_view text) {
  // The line holds the text and its line end, on which the reader's first "@" stands.
  if (text.size() >= static_cast<size_t>(kMaxNoteLen)) {
    const int length = text.size() < INT_MAX ? static_cast<int>(text.size()) + 1 : INT_MAX;
    return {NoteTextLimit::LineLength, length, kMaxNoteLen};
  }
  int bars = 0;
  for (const char c : text)
    if (SymbolIndex(c, kBarSet) != 0 || static_cast<unsigned char>(c) == kSegnoMark ||
        static_cast<unsigned char>(c) == kToCodaMark)
      ++bars;
  if (bars > kMaxBars) return {NoteTextLimit::Bars, bars, kMaxBars};
  return {};
}

NoteTextFit SetNoteText(NoteFile& note, std::string_view text) {
  const NoteTextFit fit = CheckNoteText(text);
  if (fit.limit != NoteTextLimit::None) {
    note.text[0] = '\0';
    note.length = -1;
    return fit;
  }
  std::memcpy(note.text, text.data(), text.size());
  note.text[text.size()] = '@';
  note.text[text.size() + 1] = '@';
  note.length = static_cast<int>(text.size()) + 1;
  return fit;
}
