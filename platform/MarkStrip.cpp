// CMarkStrip: the marks and the lit one into the window model; the window system draws them.
#include "MarkStrip.h"

#include <algorithm>

void CMarkStrip::SetMarks(std::span<const StripMark> marks, int span, int beats) {
  if (span == m_hWnd->span && beats == m_hWnd->beats &&
      std::equal(marks.begin(), marks.end(), m_hWnd->marks.begin(), m_hWnd->marks.end()))
    return;
  m_hWnd->marks.assign(marks.begin(), marks.end());
  m_hWnd->span = span;
  m_hWnd->beats = beats;
  m_hWnd->litMark = -1;
  NotifyChanged(m_hWnd, WindowChange::Marks);
}

void CMarkStrip::SetLit(int index) {
  if (index < -1 || index >= static_cast<int>(m_hWnd->marks.size())) index = -1;
  if (index == m_hWnd->litMark) return;
  m_hWnd->litMark = index;
  NotifyChanged(m_hWnd, WindowChange::Marks);
}
