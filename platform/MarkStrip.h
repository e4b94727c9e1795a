// CMarkStrip: a strip of marks drawn along a line, each at its place and as long as its length, in
// a lower or an upper row or across both, one of them lit: a cycle of beats, for instance.
#pragma once

#include <span>
#include <vector>

#include "Wnd.h"

class CMarkStrip : public CWnd {
 public:
  // The marks, placed in units of `span`; no mark is lit after a change of marks.
  void SetMarks(std::span<const StripMark> marks, int span);
  const std::vector<StripMark>& GetMarks() const { return m_hWnd->marks; }
  int GetSpan() const { return m_hWnd->span; }
  // The mark lit, from 0, or -1 for none.
  void SetLit(int index);
  int GetLit() const { return m_hWnd->litMark; }
};
