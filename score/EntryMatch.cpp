// Which entry of a list a name typed by a musician picks: the tests in order, then the nearest entry.
#include "EntryMatch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "NameMatch.h"

namespace {

// A letter for the "nk" rule: an ASCII letter, or a byte of a UTF-8 letter.
bool IsLetter(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalpha(byte) != 0;
}

// Folded, with a word's final "nk" written "ng" first.
std::string Folded(std::string_view text) {
  std::string spelled(text);
  for (size_t i = 0; i + 1 < spelled.size(); ++i)
    if ((spelled[i] == 'n' || spelled[i] == 'N') && (spelled[i + 1] == 'k' || spelled[i + 1] == 'K') &&
        (i + 2 == spelled.size() || !IsLetter(spelled[i + 2])))
      spelled[i + 1] = 'g';
  return FoldName(spelled);
}

// The folded words of a name: what blanks, "/" and parentheses separate.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t from = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '/' && text[i] != '(' &&
        text[i] != ')')
      continue;
    if (std::string word = Folded(text.substr(from, i - from)); !word.empty()) words.push_back(word);
    from = i + 1;
  }
  return words;
}

// The folded parts of a name a musician may use alone: each side of a "/", the part in parentheses
// and the part before them.
std::vector<std::string> Parts(std::string_view text) {
  std::vector<std::string> parts;
  const auto add = [&parts](std::string_view part) {
    if (std::string folded = Folded(part); !folded.empty()) parts.push_back(folded);
  };
  size_t from = 0;
  for (size_t slash; (slash = text.find('/', from)) != std::string_view::npos; from = slash + 1)
    add(text.substr(from, slash - from));
  if (from > 0) add(text.substr(from));
  const size_t open = text.find('('), close = text.find(')', open == std::string_view::npos ? 0 : open);
  if (open != std::string_view::npos && close != std::string_view::npos) {
    add(text.substr(0, open));
    add(text.substr(open + 1, close - open - 1));
  }
  return parts;
}

bool HasWordRun(const std::vector<std::string>& words, const std::vector<std::string>& run) {
  if (run.empty() || run.size() > words.size()) return false;
  for (size_t at = 0; at + run.size() <= words.size(); ++at)
    if (std::equal(run.begin(), run.end(), words.begin() + static_cast<long>(at))) return true;
  return false;
}

size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// An entry as the tests below look at it.
struct Forms {
  std::string whole;
  std::vector<std::string> parts, words;
};

}  // namespace

EntryMatch MatchEntry(const std::vector<std::string>& entries, std::string_view name) {
  EntryMatch match;
  if (!name.empty() && name.size() <= 9 &&
      std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const unsigned long number = std::strtoul(std::string(name).c_str(), nullptr, 10);
    if (number < entries.size() && !entries[number].empty()) {
      match.entry = static_cast<int>(number);
      return match;
    }
  }
  const std::string typed = Folded(name);
  const std::vector<std::string> typedWords = Words(name);
  std::vector<Forms> forms;
  forms.reserve(entries.size());
  for (const std::string& entry : entries) forms.push_back({Folded(entry), Parts(entry), Words(entry)});

  using Test = bool (*)(std::string_view name, const std::string& typed, const std::vector<std::string>& typedWords,
                        const std::string& entry, const Forms& forms);
  const Test tests[] = {
      [](std::string_view name, const std::string&, const std::vector<std::string>&, const std::string& entry,
         const Forms&) { return entry == name; },
      [](std::string_view, const std::string& typed, const std::vector<std::string>&, const std::string&,
         const Forms& forms) { return forms.whole == typed; },
      [](std::string_view, const std::string& typed, const std::vector<std::string>&, const std::string&,
         const Forms& forms) { return std::find(forms.parts.begin(), forms.parts.end(), typed) != forms.parts.end(); },
      [](std::string_view, const std::string&, const std::vector<std::string>& typedWords, const std::string&,
         const Forms& forms) { return HasWordRun(forms.words, typedWords); },
      [](std::string_view, const std::string& typed, const std::vector<std::string>&, const std::string&,
         const Forms& forms) { return !typed.empty() && forms.whole.starts_with(typed); },
  };
  for (const Test test : tests) {
    std::vector<int> met;
    for (size_t i = 0; i < entries.size(); ++i)
      if (!entries[i].empty() && test(name, typed, typedWords, entries[i], forms[i]))
        met.push_back(static_cast<int>(i));
    if (met.size() == 1) {
      match.entry = met[0];
      return match;
    }
    if (met.size() > 1) {
      match.candidates = met;
      return match;
    }
  }
  // Nearest by the fewest letters to change, against the whole name or any part or word of it.
  size_t best = std::string::npos;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty()) continue;
    std::vector<std::string> candidates = forms[i].parts;
    candidates.push_back(forms[i].whole);
    candidates.insert(candidates.end(), forms[i].words.begin(), forms[i].words.end());
    for (const std::string& form : candidates)
      if (const size_t distance = Distance(typed, form); distance < best) {
        best = distance;
        match.closest = static_cast<int>(i);
      }
  }
  return match;
}
