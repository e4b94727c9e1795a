// Playing order: repeats '{' '}', the end mark '!', voltas '[' label '"' … ']', the segno and the
// dal segno '«', and the to-coda mark '»'. Each step sets where the walk goes on.
#include "Walk.h"
#include "score/Symbols.h"

namespace {
constexpr char kQuote = '"';  // ends a volta's label
}

// Both answer from the scanner's look-ahead tables: a run of bar symbols, or a text with no quote or
// "]" ahead, would otherwise be searched again at every jump.
int PlayWalk::SearchFor(int pos, char symbol) const {
  if (pos >= 0 && pos < m_note.length) {
    const BarTable& bars = m_score.bars;
    if (symbol == kQuote) return AheadFrom(bars, pos, Ahead::Quote);
    if (symbol == ']') return AheadFrom(bars, pos, Ahead::Close);
    if (symbol == '!') return AheadFrom(bars, pos, Ahead::End);
  }
  while (pos < m_note.length && m_note.text[pos] != symbol) ++pos;
  return pos;
}

int PlayWalk::SkipFiller(int pos) const {
  if (pos >= 0 && pos < m_note.length) return AheadFrom(m_score.bars, pos, Ahead::FillerEnd);
  while (pos < m_note.length && (m_note.text[pos] == '@' || SymbolIndex(m_note.text[pos], kBarSet))) ++pos;
  return pos;
}

// After the bar step of '{', '}' and '!'. m_pos is just after the symbol.
PlayWalk::Step PlayWalk::PlayRepeatSign(char symbol) {
  switch (symbol) {
    case '{': m_repeats.repeatStart = m_pos; break;
    case '}': {
      // The first time back to the repeat start; the second time on, since the start is then here.
      const int behind = m_pos;
      m_pos = m_repeats.repeatStart;
      m_repeats.repeatStart = behind;
      const int next = SkipFiller(m_pos);
      if (At(next) == '[') m_pos = SearchFor(next, ']');  // a volta right at the target is passed over
      break;
    }
    case '!':
      if (m_repeats.dsReturnPos != -1) return Step::Finish;
      break;
    default: break;
  }
  return Step::Go;
}

// Opens a volta group at the '[' at pos and returns where its first ending's notes begin. How the
// first ending closes decides the kind (see VoltaKind).
int PlayWalk::OpenVolta(int pos) {
  const int level = ++m_repeats.voltaLevel;
  m_repeats.voltaStart[level] = pos;
  const int notes = SearchFor(pos + 1, kQuote) + 1;
  const int behind = SearchFor(notes, ']') + 1;
  VoltaKind kind = VoltaKind::Open;
  if (At(behind) == '}') {
    kind = VoltaKind::BeforeRepeatEnd;
  } else {
    const int next = SkipFiller(behind);
    if (At(next) == '[') {
      kind = VoltaKind::BeforeAlternative;
      m_repeats.dsReturnPos = SearchFor(next, '!') + 1;
    }
  }
  m_repeats.voltaKind[level] = kind;
  return notes;
}

PlayWalk::Step PlayWalk::PlayVoltaOpen() {
  const int pos = m_pos;
  if (m_repeats.voltaLevel == -1 || pos != m_repeats.voltaStart[m_repeats.voltaLevel]) {
    if (m_repeats.voltaLevel == 1) {
      // Only two levels are kept: a third group plays as plain notes, its label passed over.
      m_pos = SearchFor(pos + 1, kQuote) + 1;
    } else {
      m_pos = OpenVolta(pos);
    }
    return Step::Go;
  }
  // The group's '[' is reached again.
  const int level = m_repeats.voltaLevel;
  if (m_repeats.voltaKind[level] != VoltaKind::Open) {
    m_pos = SearchFor(m_repeats.voltaResume[level], kQuote) + 1;  // the alternative ending
    return Step::Go;
  }
  // Nowhere to go on before a dal segno jump: the piece ends here rather than repeat for ever.
  if (m_repeats.dsReturnPos == -1) return Step::Finish;
  m_pos = m_repeats.dsReturnPos;
  m_repeats.repeatStart = m_savedRepeatStart;
  const int next = SkipFiller(m_pos);
  if (At(next) == '[') m_pos = SearchFor(next + 1, kQuote) + 1;  // the label of a bracket behind the mark
  return Step::Go;
}

PlayWalk::Step PlayWalk::PlayVoltaClose() {
  ++m_pos;
  if (m_repeats.voltaLevel == -1) return Step::Go;
  const int level = m_repeats.voltaLevel;
  if (m_repeats.voltaKind[level] == VoltaKind::Open) return Step::Go;  // stays open
  const int next = SkipFiller(m_pos);
  if (At(next) == '[')
    m_repeats.voltaResume[level] = next + 1;  // open until its alternative ending
  else
    --m_repeats.voltaLevel;
  if (m_repeats.voltaLevel != -1 && m_repeats.voltaKind[m_repeats.voltaLevel] == VoltaKind::BeforeAlternative) {
    m_pos = m_repeats.dsReturnPos;
    m_repeats.repeatStart = m_savedRepeatStart;
  }
  return Step::Go;
}

// The first '«' is the segno; any later one at another place is a dal segno mark, which jumps back
// to the segno the first time and ends the piece the second.
PlayWalk::Step PlayWalk::PlaySegno() {
  const int pos = ++m_pos;
  m_newBar = true;
  if (m_repeats.segnoPos == -1) {
    m_repeats.segnoPos = pos;
    m_repeats.segnoRepeatStart = m_repeats.repeatStart;
    return Step::Go;
  }
  if (pos == m_repeats.segnoPos) return Step::Go;

  const Step kudum = PlayKudumBar(pos, true);
  if (kudum != Step::Go) return kudum;
  if (pos == m_repeats.dsReturnPos) return Step::Finish;
  m_repeats.dsReturnPos = pos;
  m_savedRepeatStart = m_repeats.repeatStart;
  m_pos = m_repeats.segnoPos;
  m_repeats.repeatStart = m_repeats.segnoRepeatStart;
  if (m_repeats.toCodaPos != -1 && m_repeats.codaPos == -1) {
    const int next = SkipFiller(m_repeats.dsReturnPos);
    if (next >= m_note.length || static_cast<unsigned char>(At(next)) == kToCodaMark) m_repeats.codaPos = next + 1;
  }
  return Step::Go;
}

// '»' is passed on the first pass; on the dal segno pass it jumps to the coda, or behind the dal
// segno mark.
PlayWalk::Step PlayWalk::PlayToCoda() {
  const int pos = m_pos;
  m_newBar = true;
  const Step kudum = PlayKudumBar(pos, false);
  if (kudum != Step::Go) return kudum;

  int target;
  if (m_repeats.codaPos != -1) {
    target = m_repeats.codaPos;
  } else {
    m_repeats.toCodaPos = pos;
    if (m_repeats.dsReturnPos == -1) {
      m_pos = pos + 1;
      return Step::Go;
    }
    target = m_repeats.dsReturnPos;
    m_repeats.repeatStart = m_savedRepeatStart;
  }
  // A mark behind its own target would send the walk round the same stretch for ever.
  if (target <= pos) return Step::Finish;
  m_pos = target;
  return Step::Go;
}
