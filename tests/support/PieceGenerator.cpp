// The pieces are drawn with std::mt19937, whose sequence the standard fixes, and every draw is a
// remainder of its output, so that no library's distribution changes them.
#include "PieceGenerator.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <random>

#include "score/Symbols.h"

namespace {

// Duration digits and their lengths in 384ths of a whole note.
struct Digit {
  char symbol;
  int length;
};
constexpr std::array<Digit, 7> kDigits = {
    {{'1', 384}, {'2', 192}, {'4', 96}, {'8', 48}, {'7', 24}, {'5', 12}, {'6', 6}}};

struct Meter {
  int num, den;
};
constexpr std::array<Meter, 9> kMeters = {{{2, 4}, {3, 4}, {4, 4}, {9, 8}, {5, 8}, {7, 8}, {10, 8}, {6, 8}, {16, 8}}};

constexpr char kLetters[] = "QXYZDRMFSLTdrmfsltuvwq";
constexpr char kWritten[] = "$*#+=-bB";
constexpr int kKeyCodes[] = {1, 2, 3, 4, 6, 7, 8};

class Generator {
 public:
  Generator(unsigned seed, const PieceKinds& kinds) : m_random(seed), m_kinds(kinds) {}

  GeneratedPiece Piece(int bars) {
    GeneratedPiece piece;
    const Meter meter = kMeters[Draw(m_kinds.divisions ? kMeters.size() : kMeters.size() - 1)];
    piece.meterNum = meter.num;
    piece.meterDen = meter.den;
    m_barLength = meter.num * 384 / meter.den;
    m_long = meter.num >= 16;
    for (int pairs = static_cast<int>(Draw(3)); pairs > 0; --pairs) {
      const int step = static_cast<int>(Draw(7));
      const int code = kKeyCodes[Draw(std::size(kKeyCodes))];
      if (m_key[step] != 0 || !Spelled(step, code)) continue;
      m_key[step] = code;
      piece.key.push_back({m_key[step], step});
    }
    if (piece.key.empty()) piece.key.push_back({0, 0});
    std::string& line = piece.line;
    m_line = &line;
    int left = bars;
    // Repeats and endings first, then one of the forms with signs, then plain bars.
    while (left > bars / 2) {
      switch (Draw(3)) {
        case 0: line += Bars(1 + static_cast<int>(Draw(2)), "|"); break;
        case 1:
          line += Repeat();
          line += Bars(1 + static_cast<int>(Draw(2)), "}");
          break;
        default:
          // One draw after the other, in the text's order: the operands of a + are not.
          for (const char* part : {"{", "|", "[1.\"", "]}", "[2.\"", "]|"})
            line += part[0] == '{' ? Repeat() : part[0] == '[' ? std::string(part) : Bars(1, part);
          left -= 2;
          break;
      }
      left -= 2;
    }
    switch (Draw(3)) {
      case 0:
        for (const char* mark : {"\xAB", "\xBB", "\xAB\xBB"}) {
          line += mark;
          line += Bars(1, "|");
        }
        break;
      case 1:
        line += "\xAB";
        line += Bars(1, "!");
        line += Bars(1, "|");
        line += "\xAB";
        line += Bars(1, "|");
        break;
      default: line += Bars(3, "|"); break;
    }
    return piece;
  }

 private:
  // Whether every letter of the note step may sound under the code.
  bool Spelled(int step, int code) const {
    if (!m_kinds.spelled) return true;
    for (int letter = 1; letter <= 22; ++letter)
      if (letter % 7 == step && !m_kinds.spelled(letter, code)) return false;
    return true;
  }

  unsigned Draw(size_t count) { return static_cast<unsigned>(m_random() % count); }
  bool Chance(int percent) { return static_cast<int>(Draw(100)) < percent; }

  // A repeat's start: after a bar line, the bar line itself, which "{" is as well.
  std::string Repeat() {
    if (m_line && !m_line->empty() && m_line->back() == '|') m_line->pop_back();
    return "{";
  }

  // `count` whole bars, each closed by "|" (or "/" between the halves of a long usul's bar), the
  // last by `end`.
  std::string Bars(int count, const std::string& end) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      if (m_long) {
        text += Bar(m_barLength / 2) + "/" + Bar(m_barLength / 2);
      } else {
        text += Bar(m_barLength);
      }
      text += i + 1 == count ? end : "|";
    }
    return text;
  }

  std::string Bar(int length) {
    std::copy(std::begin(m_key), std::end(m_key), std::begin(m_alter));
    std::string text;
    bool triplet = false;  // the last thing written was a triplet group
    for (int left = length; left > 0;) {
      const int kind = static_cast<int>(Draw(100));
      const bool tripletFits = m_kinds.adjacentTriplets || !triplet;
      triplet = false;
      if (kind < 8 && left >= 96 && tripletFits) {
        text += Group('8', 3, "3");
        left -= 96;
        triplet = true;
      } else if (kind < 12 && left >= 48 && tripletFits) {
        text += Group('7', 3, "3");
        left -= 48;
        triplet = true;
      } else if (m_kinds.slurs && kind >= 12 && kind < 20 && left >= 96) {
        const char digit = left >= 192 && Chance(50) ? '4' : '8';
        const int each = digit == '4' ? 96 : 48;
        text += Group(digit, 2, ")");
        left -= 2 * each;
      } else {
        const Digit digit = Fitting(left);
        const bool rest = Chance(10);  // a rest plays as its digit says, dotted or not
        const bool dot =
            !rest && digit.length % 2 == 0 && digit.length >= 24 && left >= digit.length * 3 / 2 && Chance(20);
        if (rest) {
          text += std::string(1, digit.symbol) + "?";
        } else {
          if (Chance(8)) text += Note('0', false);
          text += Note(digit.symbol, dot);
        }
        left -= dot ? digit.length * 3 / 2 : digit.length;
      }
    }
    return text;
  }

  // "(" and `count` notes, drawn one after the other in the text's order, then `close`.
  std::string Group(char digit, int count, const char* close) {
    std::string text = "(";
    for (int i = 0; i < count; ++i) text += Note(digit, false);
    return text + close;
  }

  // A digit that fits `left`, drawn with the quarter and the eighth most often.
  Digit Fitting(int left) {
    static constexpr int kWeights[7] = {2, 6, 30, 30, 15, 4, 2};
    for (;;) {
      int pick = static_cast<int>(Draw(89));
      size_t i = 0;
      while (pick >= kWeights[i]) pick -= kWeights[i++];
      if (kDigits[i].length <= left) return kDigits[i];
      if (left < 96 && Chance(30)) {
        for (const Digit& digit : kDigits)
          if (digit.length <= left) return digit;
      }
    }
  }

  // A note, with an accidental now and then where it changes what its step sounds: none on the
  // outermost letters, which it could carry past the range a score is read in.
  std::string Note(char digit, bool dot) {
    std::string text;
    const int letter = m_kinds.outermostLetters ? static_cast<int>(Draw(22)) : 1 + static_cast<int>(Draw(19));
    const int step = (letter + 1) % 7;
    if (letter >= 2 && letter < 20 && Chance(12)) {
      const int code = static_cast<int>(Draw(8)) + 1;
      const int sounding = code == 5 ? 0 : code;
      if (sounding != m_alter[step] && (sounding == 0 || Spelled(step, sounding))) {
        text += kWritten[code - 1];
        m_alter[step] = sounding;
      }
    }
    text += digit;
    text += kLetters[letter];
    if (dot) text += '.';
    return text;
  }

  std::mt19937 m_random;
  PieceKinds m_kinds;
  std::string* m_line = nullptr;
  int m_key[7] = {};    // the key signature's code per note step
  int m_alter[7] = {};  // what each step sounds with in the bar so far
  int m_barLength = 384;
  bool m_long = false;
};

}  // namespace

GeneratedPiece GeneratePiece(unsigned seed, int bars, const PieceKinds& kinds) {
  return Generator(seed, kinds).Piece(bars);
}
