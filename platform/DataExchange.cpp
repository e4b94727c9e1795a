// Data exchange and validation with the framework's messages and focus handling.
#include "DataExchange.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ComboBox.h"
#include "Format.h"
#include "Wnd.h"

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = m_pDlgWnd->GetDlgItem(id);
  if (!control) {
    std::fprintf(stderr, "nuv: the dialog has no control %d to exchange\n", id);
    std::abort();
  }
  m_lastControl = control;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) { return PrepareCtrl(id); }

void CDataExchange::Fail() {
  m_failed = true;
  if (!m_lastControl) return;
  HWND dialog = m_lastControl->parent;
  dialog->focus = m_lastControl;
  m_lastControl->selStart = 0;
  m_lastControl->selEnd = static_cast<int>(m_lastControl->text.size());
  NotifyChanged(m_lastControl, WindowChange::Focus);
}

void DDX_Control(CDataExchange* pDX, int id, CComboBox& control) {
  if (pDX->Failed()) return;
  pDX->PrepareCtrl(id);
  if (!control.m_hWnd) control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// An unsigned decimal, optionally surrounded by blanks, that fits 32 bits.
bool ParseUnsigned(const std::string& text, UINT& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const size_t firstDigit = i;
  unsigned long long number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + static_cast<unsigned>(text[i] - '0');
    if (number > 0xFFFFFFFFull) return false;
    ++i;
  }
  if (i == firstDigit) return false;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i != text.size()) return false;
  value = static_cast<UINT>(number);
  return true;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
  if (pDX->Failed()) return;
  HWND control = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    if (!ParseUnsigned(control->text, value)) {
      AfxMessageBox("Please enter a positive integer.");
      pDX->Fail();
    }
  } else {
    control->text = std::to_string(value);
    NotifyChanged(control, WindowChange::Text);
  }
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minValue, UINT maxValue) {
  if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
  if (value >= minValue && value <= maxValue) return;
  char message[kWsprintfMax];
  wsprintf(message, "Please enter an integer between %u and %u.", minValue, maxValue);
  AfxMessageBox(message);
  pDX->Fail();
}
