#include "ProgressCtrl.h"

#include <algorithm>

void CProgressCtrl::SetRange32(int lower, int upper) {
  m_hWnd->rangeLower = lower;
  m_hWnd->rangeUpper = upper;
  m_hWnd->position = std::clamp(m_hWnd->position, std::min(lower, upper), std::max(lower, upper));
  NotifyChanged(m_hWnd, WindowChange::Position);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  lower = m_hWnd->rangeLower;
  upper = m_hWnd->rangeUpper;
}

int CProgressCtrl::SetPos(int position) {
  const int before = m_hWnd->position;
  const int lower = m_hWnd->rangeLower, upper = m_hWnd->rangeUpper;
  m_hWnd->position = std::clamp(position, std::min(lower, upper), std::max(lower, upper));
  if (m_hWnd->position != before) NotifyChanged(m_hWnd, WindowChange::Position);
  return before;
}

int CProgressCtrl::GetPos() const { return m_hWnd->position; }
