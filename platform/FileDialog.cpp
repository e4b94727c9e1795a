#include "FileDialog.h"

#include "Dialog.h"
#include "WindowSystem.h"

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent) {
  m_request.open = openFileDialog != FALSE;
  m_request.defaultExtension = defaultExtension ? defaultExtension : "";
  m_request.fileName = fileName ? fileName : "";
  m_request.flags = flags;
  m_request.filter = filter ? filter : "";
  m_request.owner = parent ? parent->m_hWnd : GetActiveModalWindow();
}

int CFileDialog::DoModal() {
  m_request.chosenPath.clear();
  return CurrentWindowSystem().RunFileDialog(m_request) ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetFileName() const {
  const size_t slash = m_request.chosenPath.find_last_of('/');
  return slash == std::string::npos ? m_request.chosenPath : m_request.chosenPath.substr(slash + 1);
}
