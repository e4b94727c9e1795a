// The symbol strings that classify characters of the note text, shared by every walk over it.
// SymbolIndex gives a character's 1-based position in one of them.
#pragma once

#include <array>

// Duration digits. "2" stands twice, so position 3 is never found: tables indexed by position keep
// a slot for it.
constexpr char kDurationSymbols[] = "12245678";
// 128ths of a whole note per duration digit, by its position in kDurationSymbols; position 3 is
// the second "2", never found.
constexpr std::array<int, 9> kDurationLengths = {0, 128, 64, 0, 32, 4, 2, 8, 16};
constexpr char kNoteLetters[] = "QXYZDRMFSLTdrmfsltuvwq";
constexpr char kBarSymbols[] = "/|{}!";
// The bar symbols by what each does: "/" divides a bar line's stretch (in long cycles only the
// cycle), "|" closes a bar, "{" and "}" open and close a repeat, "!" ends an alternative ending or
// the piece.
enum class BarLine : char { Divider = '/', Single = '|', RepeatStart = '{', RepeatEnd = '}', End = '!' };
constexpr bool IsBarLine(char c, BarLine kind) { return c == static_cast<char>(kind); }
constexpr char kAccidentals[] = "$*#+=-bB";

// Segno and to-coda: '«' and '»' in code page 1254. They are bytes of the note text, so compare
// them with the text's characters taken as unsigned.
constexpr unsigned char kSegnoMark = 0xAB;
constexpr unsigned char kToCodaMark = 0xBB;

// Whether c is the segno or the to-coda mark.
constexpr bool IsMark(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == kSegnoMark || byte == kToCodaMark;
}

// The 1-based position of c in symbols, 0 when c is not among them.
int SymbolIndex(char c, const char* symbols);

// A symbol string made into a table of every byte's position, when compiling: the walks look at
// each character of the text several times, and a search of the string each time costs more than
// the rest of the walk. The answers are SymbolIndex's: the first position, 0 when absent.
class SymbolSet {
 public:
  constexpr explicit SymbolSet(const char* symbols) : m_index{} {
    for (int i = 0; symbols[i] != '\0'; ++i) {
      unsigned char& index = m_index[static_cast<unsigned char>(symbols[i])];
      if (index == 0) index = static_cast<unsigned char>(i + 1);
    }
  }
  constexpr int IndexOf(char c) const { return m_index[static_cast<unsigned char>(c)]; }

 private:
  std::array<unsigned char, 256> m_index;
};

constexpr SymbolSet kDurationSet{kDurationSymbols};
constexpr SymbolSet kNoteLetterSet{kNoteLetters};
constexpr SymbolSet kBarSet{kBarSymbols};
constexpr SymbolSet kAccidentalSet{kAccidentals};

// SymbolIndex on a symbol set: the same answer in one step.
constexpr int SymbolIndex(char c, const SymbolSet& symbols) { return symbols.IndexOf(c); }
