// CDialog: creating the window from its template, the modal loop, OK and Cancel.
#include "Dialog.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Template.h"
#include "WinApp.h"
#include "WindowSystem.h"

namespace {
std::vector<HWND> s_modalWindows;  // innermost last
}

HWND GetActiveModalWindow() { return s_modalWindows.empty() ? nullptr : s_modalWindows.back(); }

CDialog::CDialog(int templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog() = default;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

int CDialog::DoModal() {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(m_templateId);
  if (!dialogTemplate) {
    std::fprintf(stderr, "nuv: no dialog template %d\n", m_templateId);
    std::abort();
  }
  // Without a parent the dialog belongs to the window that is active now, which it disables.
  HWND owner = m_parent ? m_parent->m_hWnd : GetActiveModalWindow();
  if (!owner && AfxGetApp() && AfxGetApp()->m_pMainWnd && AfxGetApp()->m_pMainWnd != this)
    owner = AfxGetApp()->m_pMainWnd->m_hWnd;

  m_window = CreateDialogWindow(*dialogTemplate, owner);
  m_hWnd = m_window.get();
  m_hWnd->wnd = this;
  const bool ownerWasEnabled = owner && owner->enabled;
  if (ownerWasEnabled) {
    owner->enabled = false;
    NotifyChanged(owner, WindowChange::Enabled);
  }
  s_modalWindows.push_back(m_hWnd);

  if (OnInitDialog()) {
    for (const auto& child : m_hWnd->children)
      if (child->controlTemplate && (child->controlTemplate->style & kTabStop) && child->enabled) {
        m_hWnd->focus = child.get();
        break;
      }
  }
  const int result = CurrentWindowSystem().RunModal(*this);

  s_modalWindows.pop_back();
  if (ownerWasEnabled) {
    owner->enabled = true;
    NotifyChanged(owner, WindowChange::Enabled);
  }
  for (const auto& child : m_hWnd->children)
    if (child->wnd) child->wnd->m_hWnd = nullptr;
  m_hWnd = nullptr;
  m_window.reset();
  return result;
}

void CDialog::EndDialog(int result) { CurrentWindowSystem().EndModal(*this, result); }

BOOL CDialog::OnInitDialog() {
  // The template's list entries, then the members shown in the controls.
  for (const auto& child : m_hWnd->children) {
    if (!child->controlTemplate || child->controlTemplate->initialEntries.empty()) continue;
    for (std::string_view entry : child->controlTemplate->initialEntries) child->entries.emplace_back(entry);
    NotifyChanged(child.get(), WindowChange::Entries);
  }
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
