// Playing order: repeats '{' '}', the end mark '!', voltas '[' label '"' … ']', the segno and the
// dal segno '«', and the to-coda mark '»'. Each step sets where the walk goes on.
#include "app/NuvDlg.h"
#include "score/Symbols.h"

namespace {
constexpr char kQuote = '"';  // ends a volta's label
}

// Both answer from the scanner's look-ahead tables: a run of bar symbols, or a text with no quote or
// "]" ahead, would otherwise be searched again at every jump.
int CNuvDlg::SearchFor(int pos, char symbol) const {
  if (pos >= 0 && pos < m_noteLen) {
    if (symbol == kQuote) return m_tables->at[pos].quoteAhead;
    if (symbol == ']') return m_tables->at[pos].closeAhead;
    if (symbol == '!') return m_tables->at[pos].endAhead;
  }
  while (pos < m_noteLen && m_noteText[pos] != symbol) ++pos;
  return pos;
}

int CNuvDlg::SkipFiller(int pos) const {
  if (pos >= 0 && pos < m_noteLen) return m_tables->at[pos].fillerEnd;
  while (pos < m_noteLen && (m_noteText[pos] == '@' || SymbolIndex(m_noteText[pos], kBarSet))) ++pos;
  return pos;
}

// After the bar step of '{', '}' and '!'. walk.pos is just after the symbol.
CNuvDlg::WalkStep CNuvDlg::PlayRepeatSign(PlayWalk& walk, char symbol) {
  switch (symbol) {
    case '{':
      m_repeatStart = walk.pos;
      break;
    case '}': {
      // The first time back to the repeat start; the second time on, since the start is then here.
      const int behind = walk.pos;
      walk.pos = m_repeatStart;
      m_repeatStart = behind;
      const int u = SkipFiller(walk.pos);
      if (At(u) == '[') walk.pos = SearchFor(u, ']');  // a volta right at the target is passed over
      break;
    }
    case '!':
      if (m_dsReturnPos != -1) return WalkStep::Finish;
      break;
    default:
      break;
  }
  return WalkStep::Go;
}

// Opens a volta group at the '[' at pos and returns where its first ending's notes begin. How the
// first ending closes decides the kind: 0 right before a '}', 1 before the alternative ending's '['
// (which runs to a '!'), 2 otherwise.
int CNuvDlg::OpenVolta(int pos) {
  const int level = ++m_voltaLevel;
  m_voltaStart[level] = pos;
  const int notes = SearchFor(pos + 1, kQuote) + 1;
  const int behind = SearchFor(notes, ']') + 1;
  int kind = 2;
  if (At(behind) == '}') {
    kind = 0;
  } else {
    const int u = SkipFiller(behind);
    if (At(u) == '[') {
      kind = 1;
      m_dsReturnPos = SearchFor(u, '!') + 1;
    }
  }
  m_voltaKind[level] = kind;
  return notes;
}

CNuvDlg::WalkStep CNuvDlg::PlayVoltaOpen(PlayWalk& walk) {
  const int pos = walk.pos;
  if (m_voltaLevel == -1 || pos != m_voltaStart[m_voltaLevel]) {
    if (m_voltaLevel == 1) {
      // Only two levels are kept: a third group plays as plain notes, its label passed over.
      walk.pos = SearchFor(pos + 1, kQuote) + 1;
    } else {
      walk.pos = OpenVolta(pos);
    }
    return WalkStep::Go;
  }
  // The group's '[' is reached again.
  const int level = m_voltaLevel;
  if (m_voltaKind[level] != 2) {
    walk.pos = SearchFor(m_voltaResume[level], kQuote) + 1;  // the alternative ending
    return WalkStep::Go;
  }
  // Nowhere to go on before a dal segno jump: the piece ends here rather than repeat for ever.
  if (m_dsReturnPos == -1) return WalkStep::Finish;
  walk.pos = m_dsReturnPos;
  m_repeatStart = walk.savedRepeatStart;
  const int u = SkipFiller(walk.pos);
  if (At(u) == '[') walk.pos = SearchFor(u + 1, kQuote) + 1;  // the label of a bracket behind the mark
  return WalkStep::Go;
}

CNuvDlg::WalkStep CNuvDlg::PlayVoltaClose(PlayWalk& walk) {
  ++walk.pos;
  if (m_voltaLevel == -1) return WalkStep::Go;
  const int level = m_voltaLevel;
  if (m_voltaKind[level] == 2) return WalkStep::Go;  // stays open
  const int u = SkipFiller(walk.pos);
  if (At(u) == '[')
    m_voltaResume[level] = u + 1;  // open until its alternative ending
  else
    --m_voltaLevel;
  if (m_voltaLevel != -1 && m_voltaKind[m_voltaLevel] == 1) {
    walk.pos = m_dsReturnPos;
    m_repeatStart = walk.savedRepeatStart;
  }
  return WalkStep::Go;
}

// The first '«' is the segno; any later one at another place is a dal segno mark, which jumps back
// to the segno the first time and ends the piece the second.
CNuvDlg::WalkStep CNuvDlg::PlaySegno(PlayWalk& walk) {
  const int pos = ++walk.pos;
  walk.newBar = 1;
  if (m_segnoPos == -1) {
    m_segnoPos = pos;
    m_segnoRepeatStart = m_repeatStart;
    return WalkStep::Go;
  }
  if (pos == m_segnoPos) return WalkStep::Go;

  const WalkStep kudum = PlayKudumBar(walk, pos, true);
  if (kudum != WalkStep::Go) return kudum;
  if (pos == m_dsReturnPos) return WalkStep::Finish;
  m_dsReturnPos = pos;
  walk.savedRepeatStart = m_repeatStart;
  walk.pos = m_segnoPos;
  m_repeatStart = m_segnoRepeatStart;
  if (m_toCodaPos != -1 && m_codaPos == -1) {
    const int u = SkipFiller(m_dsReturnPos);
    if (u >= m_noteLen || static_cast<unsigned char>(At(u)) == kToCodaMark) m_codaPos = u + 1;
  }
  return WalkStep::Go;
}

// '»' is passed on the first pass; on the dal segno pass it jumps to the coda, or behind the dal
// segno mark.
CNuvDlg::WalkStep CNuvDlg::PlayToCoda(PlayWalk& walk) {
  const int pos = walk.pos;
  walk.newBar = 1;
  const WalkStep kudum = PlayKudumBar(walk, pos, false);
  if (kudum != WalkStep::Go) return kudum;

  int target;
  if (m_codaPos != -1) {
    target = m_codaPos;
  } else {
    m_toCodaPos = pos;
    if (m_dsReturnPos == -1) {
      walk.pos = pos + 1;
      return WalkStep::Go;
    }
    target = m_dsReturnPos;
    m_repeatStart = walk.savedRepeatStart;
  }
  // A mark behind its own target would send the walk round the same stretch for ever.
  if (target <= pos) return WalkStep::Finish;
  walk.pos = target;
  return WalkStep::Go;
}
