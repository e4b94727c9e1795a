// CDialog: a modal dialog made from a template, with the standard OK and Cancel handling.
#pragma once

#include <memory>

#include "Wnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(int templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Creates the window, runs OnInitDialog and the modal loop; returns what EndDialog was given.
  virtual int DoModal();
  void EndDialog(int result);
  int TemplateId() const { return m_templateId; }

  // Adds the template's list entries and shows the members in the controls.
  virtual BOOL OnInitDialog();

 protected:
  // The framework's OK handling: exchange with validation, close only when it succeeds.
  virtual void OnOK();
  virtual void OnCancel();

  DECLARE_MESSAGE_MAP()

 private:
  int m_templateId;
  CWnd* m_parent;
  std::unique_ptr<WindowState> m_window;
};

// The window of the innermost dialog running modally, or nullptr.
HWND GetActiveModalWindow();
