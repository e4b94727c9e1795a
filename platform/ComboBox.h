// CComboBox: a drop-down list with an edit field, bound to a control of a dialog.
#pragma once

#include <string>

#include "Wnd.h"

constexpr int CB_ERR = -1;

class CComboBox : public CWnd {
 public:
  void ResetContent();
  int AddString(LPCTSTR text);  // the new entry's index; entries stay in the order added
  int SetCurSel(int index);     // shows the entry in the edit field; CB_ERR and no entry when out of range
  int GetCurSel() const;        // CB_ERR when no entry is current
  int GetCount() const;
  int GetLBText(int index, char* text) const;  // copies the entry with its NUL; CB_ERR when out of range
  std::string GetLBText(int index) const;
};
