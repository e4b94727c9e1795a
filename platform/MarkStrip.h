// CMarkStrip: a strip of marks drawn along a line, each at its place and as long as its length, in
// a lower or an upper row or across both, one of them lit, with its beats numbered under it: a cycle
// of strokes, for instance. A click on it is its command (BN_CLICKED with its id) to the dialog.
#pragma once

#include <span>
#include <vector>

#include "Wnd.h"

class CMarkStrip : public CWnd {
 public:
  // The marks, placed in units of `span`, which is `beats` beats long (0: none numbered); no mark is
  // lit after a change of marks.
  void SetMarks(std::span<const StripMark> marks, int span, int beats = 0);
  const std::vector<StripMark>& GetMarks() const { return m_hWnd->marks; }
  int GetSpan() const { return m_hWnd->span; }
  int GetBeats() const { return m_hWnd->beats; }
  // The mark lit, from 0, or -1 for none.
  void SetLit(int index);
  int GetLit() const { return m_hWnd->litMark; }
};
