// The SymbTr reader. Columns are found by their names in the header row. Kod 9 is a note (a rest
// when Nota53 is "Es"), 8 a grace note, 51 an usul with its time signature, 35 "the previous
// measure again", 52 a change of tempo; the ornament codes are played as their plain note. A bar
// line falls after each row whose running Offset is a whole number of measures.
#include "import/SymbTrReader.h"

#include "import/Decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

constexpr double kCommaCents = 1200.0 / 53;
constexpr int kLa4Commas = 305;  // Koma53 of La4, the written A4

enum Column { kKod, kNota53, kNotaAE, kKoma53, kPay, kPayda, kMs, kSoz1, kOffset, kColumnCount };
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {"Kod",   "Nota53", "NotaAE", "Koma53", "Pay",
                                                                     "Payda", "Ms",     "Soz1",   "Offset"};

// Codes of ornaments on a note: each still carries the note's own duration.
constexpr int kOrnamentCodes[] = {1, 7, 10, 11, 12, 23, 24, 28, 43, 44};

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A whole number, or fallback when the field holds none.
long long IntOf(std::string_view s, long long fallback = 0) {
  s = Trim(s);
  long long value = fallback;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return fallback;
  return value;
}

bool DoubleOf(std::string_view s, double& value) { return ParseDecimal(Trim(s), value); }

// The written step (0 C .. 6 B) of a Western note name such as "B4b5", -1 when there is none.
int StepOf(std::string_view name) {
  static constexpr std::string_view kLetters = "CDEFGAB";
  if (name.empty()) return -1;
  const size_t at = kLetters.find(name.front());
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Pay/Payda as a duration; false when it is none a piece can hold.
bool DurationOf(std::string_view pay, std::string_view payda, Duration& duration) {
  const long long num = IntOf(pay, -1), den = IntOf(payda, -1);
  if (num < 0 || den <= 0 || den > (1 << 20) || num > kMaxWholeNotes * den) return false;
  duration = (kWhole * num + den / 2) / den;
  return true;
}

}  // namespace

std::string ReadSymbTr(std::string_view bytes, ScorePiece& piece) {
  piece = ScorePiece{};
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

  size_t lineEnd = bytes.find('\n');
  std::array<int, kColumnCount> column;
  column.fill(-1);
  {
    const std::vector<std::string_view> header = Fields(bytes.substr(0, lineEnd));
    for (size_t i = 0; i < header.size(); ++i)
      for (int c = 0; c < kColumnCount; ++c)
        if (Trim(header[i]) == kColumnNames[c] && column[c] < 0) column[c] = static_cast<int>(i);
  }
  if (column[kKod] < 0 || column[kKoma53] < 0 || column[kPay] < 0 || column[kPayda] < 0)
    return "Dosya bir SymbTr notasi degil: baslik satirinda Kod, Koma53, Pay ve Payda sütunlari yok.\n";

  PieceMeasure measure;
  Duration inMeasure = 0;
  bool tempoPending = true;  // the next note with a time in ms sets the tempo of its measure
  int notes = 0;
  Duration nominal = kWhole;  // of the usul in force: bar lines where the file has no Offset column
  const auto closeMeasure = [&] {
    piece.measures.push_back(std::move(measure));
    measure = PieceMeasure{};
    inMeasure = 0;
  };

  while (lineEnd != std::string_view::npos) {
    const size_t start = lineEnd + 1;
    lineEnd = bytes.find('\n', start);
    const std::string_view line =
        bytes.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    if (Trim(line).empty()) continue;
    const std::vector<std::string_view> fields = Fields(line);
    const auto field = [&](Column c) {
      return column[c] >= 0 && static_cast<size_t>(column[c]) < fields.size() ? fields[column[c]] : std::string_view();
    };
    const long long kod = IntOf(field(kKod), -1);

    if (kod == 51) {
      // A new usul: its name and time signature start the next measure.
      if (inMeasure > 0) closeMeasure();
      measure.usul = std::string(Trim(field(kSoz1)));
      const long long beats = IntOf(field(kPay)), beatType = IntOf(field(kPayda));
      if (beats > 0 && beats <= 256 && beatType > 0 && beatType <= 64) {
        measure.beats = static_cast<int>(beats);
        measure.beatType = static_cast<int>(beatType);
        nominal = kWhole * beats / beatType;
      }
      tempoPending = true;
      continue;
    }
    if (kod == 52) {
      tempoPending = true;
      continue;
    }
    if (kod == 35) {
      // The previous measure once more, as its own measure.
      if (inMeasure > 0) closeMeasure();
      if (!piece.measures.empty()) {
        measure.notes = piece.measures.back().notes;
        for (const PieceNote& n : measure.notes) notes += n.rest ? 0 : 1;
        closeMeasure();
      }
      continue;
    }
    const bool ornament =
        std::find(std::begin(kOrnamentCodes), std::end(kOrnamentCodes), kod) != std::end(kOrnamentCodes);
    if (kod != 9 && kod != 8 && !ornament) continue;

    PieceNote note;
    const std::string_view name = Trim(field(kNota53));
    note.rest = name == "Es" || name.empty();
    // A grace note takes its time from the note after it: its own Pay and Payda are 0.
    Duration duration = 0;
    if (!DurationOf(field(kPay), field(kPayda), duration) && kod != 8) continue;
    if (!note.rest) {
      const long long commas = IntOf(field(kKoma53), -1);
      if (commas < 0 || commas > 1000) continue;
      note.cents = 6900 + (static_cast<double>(commas) - kLa4Commas) * kCommaCents;
      note.step = StepOf(Trim(field(kNotaAE)));
    }
    note.grace = kod == 8 || duration == 0;
    if (note.grace) {
      if (!note.rest) measure.notes.push_back(note);
      continue;
    }
    note.duration = duration;
    if (tempoPending) {
      // Ms is the note's length at the piece's tempo: quarter notes per minute from it.
      double ms = 0;
      if (DoubleOf(field(kMs), ms) && ms > 0) {
        const double tempo = 60000.0 * 4 * static_cast<double>(duration) / static_cast<double>(kWhole) / ms;
        if (tempo >= 1 && tempo <= 10000) {
          measure.tempo = static_cast<int>(std::lround(tempo));
          tempoPending = false;
        }
      }
    }
    measure.notes.push_back(note);
    notes += note.rest ? 0 : 1;
    inMeasure += duration;

    // The running offset counts measures: a whole number ends one.
    double offset = 0;
    if (column[kOffset] >= 0 && DoubleOf(field(kOffset), offset)) {
      if (std::fabs(offset - std::round(offset)) < 1e-4) closeMeasure();
    } else if (column[kOffset] < 0 && inMeasure >= nominal) {
      closeMeasure();
    }
  }
  if (!measure.notes.empty() || inMeasure > 0) closeMeasure();
  if (notes == 0) return "SymbTr notasinda hic nota yok.\n";
  return "";
}
