// The SymbTr reader. Columns are found by their names in the header row. Kod 9 is a note (a rest
// when Nota53 is "Es"), 8 a grace note, 51 an usul with its time signature, 35 "the previous
// measure again", 52 a change of tempo; the ornament codes (a glissando and a lower trill among them)
// are played as their plain note, and any other row that carries a duration keeps its time as a
// note, so that no later onset moves. A bar line falls after each row whose running Offset is a
// whole number of measures.
#include "import/SymbTrReader.h"

#include "import/Decimal.h"
#include "import/ReadSteps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "score/Trim.h"

namespace {

constexpr int kLa4Commas = 305;  // Koma53 of La4, the written A4

enum Column { kKod, kNota53, kNotaAE, kKoma53, kPay, kPayda, kMs, kSoz1, kOffset, kColumnCount };
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {"Kod",   "Nota53", "NotaAE", "Koma53", "Pay",
                                                                     "Payda", "Ms",     "Soz1",   "Offset"};

// Codes of ornaments on a note, the glissando (4) and the lower trills (16, 32) among them: each
// still carries the note's own duration.
constexpr int kOrnamentCodes[] = {1, 4, 7, 10, 11, 12, 16, 23, 24, 28, 32, 43, 44};
// Rows that mark the text without sounding: a phrase's end, a modulation's start and end.
constexpr int kMarkCodes[] = {53, 54, 55};

// The fields of a row, up to `most` of them: a row may be longer than any column read.
void Fields(std::string_view line, std::vector<std::string_view>& fields, size_t most) {
  fields.clear();
  size_t start = 0;
  while (fields.size() < most) {
    CountStep();
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
}

// A whole number, or fallback when the field holds none.
long long IntOf(std::string_view s, long long fallback = 0) {
  s = Trimmed(s);
  long long value = fallback;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return fallback;
  return value;
}

bool DoubleOf(std::string_view s, double& value) { return ParseDecimal(Trimmed(s), value); }

// Pay/Payda as a duration; false when it is none a piece can hold.
bool DurationOf(std::string_view pay, std::string_view payda, Duration& duration) {
  const long long num = IntOf(pay, -1), den = IntOf(payda, -1);
  if (num < 0 || den <= 0 || den > (1 << 20) || num > kMaxWholeNotes * den) return false;
  duration = (kWhole * num + den / 2) / den;
  return true;
}

// The rows after the header, one by one: the measure being filled, the usul and tempo in force.
class RowReader {
 public:
  RowReader(const std::array<int, kColumnCount>& column, ScorePiece& piece)
      : m_column(column),
        m_piece(piece),
        m_mostFields(static_cast<size_t>(*std::max_element(column.begin(), column.end())) + 1) {}

  // False when the piece has become longer than the note line can hold: reading stops there.
  bool ReadRow(std::string_view line) {
    if (Trimmed(line).empty()) return true;
    Fields(line, m_fields, m_mostFields);
    const long long kod = IntOf(Field(kKod), -1);
    if (kod == 51) {
      StartUsul();
    } else if (kod == 52) {
      m_tempoPending = true;
    } else if (kod == 35) {
      RepeatMeasure();
    } else if (kod == 9 || kod == 8 ||
               std::find(std::begin(kOrnamentCodes), std::end(kOrnamentCodes), kod) != std::end(kOrnamentCodes)) {
      ReadNote(kod == 8);
    } else if (kod > 0 && std::find(std::begin(kMarkCodes), std::end(kMarkCodes), kod) == std::end(kMarkCodes)) {
      // A code this reader does not know: a row with a time of its own is a note all the same.
      Duration duration = 0;
      if (DurationOf(Field(kPay), Field(kPayda), duration) && duration > 0) ReadNote(false);
    }
    return m_items + m_measure.notes.size() <= kMaxPieceItems;
  }

  // The measure left open at the end; the count of notes read.
  int Finish() {
    if (!m_measure.notes.empty() || m_inMeasure > 0) CloseMeasure();
    return m_notes;
  }

  bool TooLong() const { return m_items > kMaxPieceItems; }

 private:
  std::string_view Field(Column c) const {
    return m_column[c] >= 0 && static_cast<size_t>(m_column[c]) < m_fields.size() ? m_fields[m_column[c]]
                                                                                  : std::string_view();
  }

  void CloseMeasure() {
    m_items += m_measure.notes.size() + 1;
    m_piece.measures.push_back(std::move(m_measure));
    m_measure = PieceMeasure{};
    m_inMeasure = 0;
  }

  // A new usul: its name and time signature start the next measure.
  void StartUsul() {
    if (m_inMeasure > 0) CloseMeasure();
    m_measure.usul = std::string(Trimmed(Field(kSoz1)));
    const long long beats = IntOf(Field(kPay)), beatType = IntOf(Field(kPayda));
    if (beats > 0 && beats <= 256 && beatType > 0 && beatType <= 64) {
      m_measure.beats = static_cast<int>(beats);
      m_measure.beatType = static_cast<int>(beatType);
      m_nominal = kWhole * beats / beatType;
    }
    m_tempoPending = true;
  }

  // The previous measure once more, as its own measure.
  void RepeatMeasure() {
    if (m_inMeasure > 0) CloseMeasure();
    if (m_piece.measures.empty()) return;
    // Copied only while the piece can still fit: a score of this row again and again would else
    // take memory without end before its length is told.
    const std::vector<PieceNote>& previous = m_piece.measures.back().notes;
    if (m_items + previous.size() + 1 > kMaxPieceItems) {
      m_items += previous.size() + 1;
      return;
    }
    m_measure.notes = previous;
    for (const PieceNote& n : m_measure.notes) {
      CountStep();
      m_notes += n.rest ? 0 : 1;
    }
    CloseMeasure();
  }

  void ReadNote(bool graceCode) {
    PieceNote note;
    const std::string_view name = Trimmed(Field(kNota53));
    note.rest = name == "Es" || name.empty();
    // A grace note takes its time from the note after it: its own Pay and Payda are 0.
    Duration duration = 0;
    if (!DurationOf(Field(kPay), Field(kPayda), duration) && !graceCode) {
      m_piece.DropUnread();
      return;
    }
    if (!note.rest) {
      const long long commas = IntOf(Field(kKoma53), -1);
      if (commas < 0 || commas > 1000) {
        m_piece.DropUnread();
        return;
      }
      note.cents = 6900 + (static_cast<double>(commas) - kLa4Commas) * kCommaCents;
      const std::string_view western = Trimmed(Field(kNotaAE));
      note.step = western.empty() ? -1 : StepOf(western.front());
    }
    note.grace = graceCode || duration == 0;
    if (note.grace) {
      if (!note.rest) m_measure.notes.push_back(note);
      return;
    }
    note.duration = duration;
    if (m_tempoPending) TakeTempo(duration);
    m_measure.notes.push_back(note);
    m_notes += note.rest ? 0 : 1;
    m_inMeasure += duration;

    // The running offset counts measures: a whole number ends one.
    double offset = 0;
    if (m_column[kOffset] >= 0 && DoubleOf(Field(kOffset), offset)) {
      if (std::fabs(offset - std::round(offset)) < 1e-4) CloseMeasure();
    } else if (m_column[kOffset] < 0 && m_inMeasure >= m_nominal) {
      CloseMeasure();
    }
  }

  // Ms is the note's length at the piece's tempo: quarter notes per minute from it.
  void TakeTempo(Duration duration) {
    double ms = 0;
    if (!DoubleOf(Field(kMs), ms) || ms <= 0) return;
    const double tempo = 60000.0 * 4 * static_cast<double>(duration) / static_cast<double>(kWhole) / ms;
    if (tempo >= 1 && tempo <= 10000) {
      m_measure.tempo = static_cast<int>(std::lround(tempo));
      m_tempoPending = false;
    }
  }

  const std::array<int, kColumnCount>& m_column;
  ScorePiece& m_piece;
  std::vector<std::string_view> m_fields;
  size_t m_mostFields;  // those up to the last column read
  PieceMeasure m_measure;
  Duration m_inMeasure = 0;
  bool m_tempoPending = true;  // the next note with a time in ms sets the tempo of its measure
  int m_notes = 0;
  Duration m_nominal = kWhole;  // of the usul in force: bar lines where the file has no Offset column
  size_t m_items = 0;           // notes and measures kept
};

// The end of the line that starts at `start`: a line feed, a carriage return, or both.
size_t LineEnd(std::string_view bytes, size_t start) { return bytes.find_first_of("\r\n", start); }

}  // namespace

ImportError ReadSymbTr(std::string_view bytes, ScorePiece& piece) {
  piece = ScorePiece{};
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

  size_t lineEnd = LineEnd(bytes, 0);
  std::array<int, kColumnCount> column;
  column.fill(-1);
  // The header's fields, each looked at once.
  const std::string_view header = bytes.substr(0, lineEnd);
  for (size_t start = 0, index = 0;; ++index) {
    CountStep();
    const size_t tab = header.find('\t', start);
    const std::string_view name = Trimmed(header.substr(start, tab == std::string_view::npos ? tab : tab - start));
    for (int c = 0; c < kColumnCount; ++c)
      if (name == kColumnNames[c] && column[c] < 0) column[c] = static_cast<int>(index);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (column[kKod] < 0 || column[kKoma53] < 0 || column[kPay] < 0 || column[kPayda] < 0)
    return {.fault = ImportFault::SymbTrNoColumns};

  // Rows end in LF, CR LF or CR alone; the empty line between a CR and its LF is skipped as any.
  RowReader rows(column, piece);
  while (lineEnd != std::string_view::npos) {
    const size_t start = lineEnd + 1;
    lineEnd = LineEnd(bytes, start);
    if (!rows.ReadRow(
            bytes.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start)))
      return {.fault = ImportFault::TooLong};
  }
  if (rows.Finish() == 0) return {.fault = ImportFault::SymbTrNoNotes};
  if (rows.TooLong()) return {.fault = ImportFault::TooLong};
  return {};
}
