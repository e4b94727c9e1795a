// CFileDialog: the window system's dialog for choosing a file to open.
#pragma once

#include <string>

#include "Afx.h"

class CWnd;

// What the program asks of the file dialog, and the answer the window system gives.
struct FileDialogRequest {
  bool open = true;
  std::string defaultExtension;
  std::string fileName;
  DWORD flags = 0;
  std::string filter;  // "Description|*.ext|" pairs
  std::string title;   // the dialog's caption; "" for the window system's own
  HWND owner = nullptr;
  std::string chosenPath;  // filled by the window system on OK
};

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY, LPCTSTR filter = nullptr, CWnd* parent = nullptr);

  // The caption the dialog is shown with, instead of the window system's own.
  void SetTitle(LPCTSTR title) { m_request.title = title ? title : ""; }
  int DoModal();  // IDOK when a file was chosen, else IDCANCEL
  std::string GetPathName() const { return m_request.chosenPath; }
  std::string GetFileName() const;  // the chosen file's name without its folder

 private:
  FileDialogRequest m_request;
};
