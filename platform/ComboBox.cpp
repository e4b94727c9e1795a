#include "ComboBox.h"

#include <cstring>

void CComboBox::ResetContent() {
  m_hWnd->entries.clear();
  m_hWnd->curSel = -1;
  m_hWnd->text.clear();
  NotifyChanged(m_hWnd, WindowChange::Entries);
}

int CComboBox::AddString(LPCTSTR text) {
  m_hWnd->entries.emplace_back(text ? text : "");
  NotifyChanged(m_hWnd, WindowChange::Entries);
  return static_cast<int>(m_hWnd->entries.size()) - 1;
}

int CComboBox::SetCurSel(int index) {
  const bool valid = index >= 0 && index < GetCount();
  m_hWnd->curSel = valid ? index : -1;
  m_hWnd->text = valid ? m_hWnd->entries[index] : std::string();
  NotifyChanged(m_hWnd, WindowChange::Selection);
  return valid ? index : CB_ERR;
}

int CComboBox::GetCurSel() const { return m_hWnd->curSel; }

int CComboBox::GetCount() const { return static_cast<int>(m_hWnd->entries.size()); }

int CComboBox::GetLBText(int index, char* text) const {
  if (index < 0 || index >= GetCount()) return CB_ERR;
  const std::string& entry = m_hWnd->entries[index];
  std::memcpy(text, entry.c_str(), entry.size() + 1);
  return static_cast<int>(entry.size());
}

std::string CComboBox::GetLBText(int index) const {
  return index >= 0 && index < GetCount() ? m_hWnd->entries[index] : std::string();
}
