#include "Names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// The Turkish letters and accented vowels of the lists, in UTF-8, and the plain letter of each.
struct Folding {
  std::string_view letter;
  char plain;
};
constexpr Folding kFoldings[] = {
    {"â", 'a'}, {"Â", 'a'}, {"î", 'i'}, {"Î", 'i'}, {"û", 'u'}, {"Û", 'u'}, {"ü", 'u'}, {"Ü", 'u'},
    {"ö", 'o'}, {"Ö", 'o'}, {"ı", 'i'}, {"İ", 'i'}, {"ş", 's'}, {"Ş", 's'}, {"ç", 'c'}, {"Ç", 'c'},
    {"ğ", 'g'}, {"Ğ", 'g'},
};

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The words of a folded name: what blanks, "/" and parentheses separate.
std::vector<std::string> Words(const std::string& folded) {
  std::vector<std::string> words;
  std::string word;
  for (char c : folded + " ") {
    if (c == ' ' || c == '/' || c == '(' || c == ')') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

std::string Trimmed(std::string_view text) {
  const size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) return "";
  return std::string(text.substr(from, text.find_last_not_of(' ') - from + 1));
}

// The parts of a folded name a musician may use alone: each side of a "/", the part in parentheses
// and the part before them.
std::vector<std::string> Parts(const std::string& folded) {
  std::vector<std::string> parts;
  const auto add = [&parts](std::string_view part) {
    std::string trimmed = Trimmed(part);
    if (!trimmed.empty()) parts.push_back(trimmed);
  };
  size_t from = 0;
  for (size_t slash; (slash = folded.find('/', from)) != std::string::npos; from = slash + 1)
    add(std::string_view(folded).substr(from, slash - from));
  if (from > 0) add(std::string_view(folded).substr(from));
  const size_t open = folded.find('('), close = folded.find(')', open == std::string::npos ? 0 : open);
  if (open != std::string::npos && close != std::string::npos) {
    add(std::string_view(folded).substr(0, open));
    add(std::string_view(folded).substr(open + 1, close - open - 1));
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

}  // namespace

std::string FoldName(std::string_view text) {
  std::string folded;
  for (size_t i = 0; i < text.size();) {
    const auto folding = std::find_if(std::begin(kFoldings), std::end(kFoldings),
                                      [&](const Folding& f) { return text.substr(i, f.letter.size()) == f.letter; });
    char c;
    if (folding != std::end(kFoldings)) {
      c = folding->plain;
      i += folding->letter.size();
    } else {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      ++i;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!folded.empty() && folded.back() != ' ') folded += ' ';
      continue;
    }
    folded += c;
  }
  if (!folded.empty() && folded.back() == ' ') folded.pop_back();
  // A word's final "nk" is its "ng": the next character, if any, is no letter.
  for (size_t i = 0; i + 1 < folded.size(); ++i)
    if (folded[i] == 'n' && folded[i + 1] == 'k' && (i + 2 == folded.size() || !IsLetter(folded[i + 2])))
      folded[i + 1] = 'g';
  return folded;
}

EntryMatch MatchEntry(const std::vector<std::string>& entries, std::string_view name) {
  EntryMatch match;
  if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const unsigned long number = std::strtoul(std::string(name).c_str(), nullptr, 10);
    if (name.size() <= 9 && number < entries.size() && !entries[number].empty()) {
      match.entry = static_cast<int>(number);
      return match;
    }
  }
  const std::string folded = FoldName(name);
  const std::vector<std::string> typedWords = Words(folded);
  std::vector<std::string> foldedEntries;
  for (const std::string& entry : entries) foldedEntries.push_back(FoldName(entry));

  using Test = bool (*)(std::string_view raw, std::string_view typed, const std::string& entry,
                        const std::string& foldedEntry, const std::vector<std::string>& typedWords);
  const Test tests[] = {
      [](std::string_view raw, std::string_view, const std::string& entry, const std::string&,
         const std::vector<std::string>&) { return entry == raw; },
      [](std::string_view, std::string_view typed, const std::string&, const std::string& foldedEntry,
         const std::vector<std::string>&) { return foldedEntry == typed; },
      [](std::string_view, std::string_view typed, const std::string&, const std::string& foldedEntry,
         const std::vector<std::string>&) {
        const std::vector<std::string> parts = Parts(foldedEntry);
        return std::find(parts.begin(), parts.end(), typed) != parts.end();
      },
      [](std::string_view, std::string_view, const std::string&, const std::string& foldedEntry,
         const std::vector<std::string>& words) { return HasWordRun(Words(foldedEntry), words); },
      [](std::string_view, std::string_view typed, const std::string&, const std::string& foldedEntry,
         const std::vector<std::string>&) { return !typed.empty() && foldedEntry.starts_with(typed); },
  };
  for (const Test test : tests) {
    std::vector<int> met;
    for (size_t i = 0; i < entries.size(); ++i)
      if (!entries[i].empty() && test(name, folded, entries[i], foldedEntries[i], typedWords))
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
    std::vector<std::string> forms = Parts(foldedEntries[i]);
    forms.push_back(foldedEntries[i]);
    for (const std::string& word : Words(foldedEntries[i])) forms.push_back(word);
    for (const std::string& form : forms)
      if (const size_t distance = Distance(folded, form); distance < best) {
        best = distance;
        match.closest = static_cast<int>(i);
      }
  }
  return match;
}
