// Dialog data exchange: members to controls and back, with validation of what the user typed.
#pragma once

#include "Afx.h"

class CWnd;
class CComboBox;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;

  // The control the exchange works on now; the one a failure puts the focus on.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Ends the exchange: the focus goes to the last prepared control, its text selected, and every
  // later exchange call does nothing.
  void Fail();
  bool Failed() const { return m_failed; }

 private:
  HWND m_lastControl = nullptr;
  bool m_failed = false;
};

void DDX_Control(CDataExchange* pDX, int id, CComboBox& control);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minValue, UINT maxValue);
