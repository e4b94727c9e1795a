// The main dialog on the headless window system, its message boxes printed on stderr.
#include "Session.h"

#include <cstdio>

#include "Terminal.h"
#include "platform/WinApp.h"

bool CliSession::StopShown() const {
  for (int dialog : user.DialogsShown())
    if (dialog == IDD_OK_DIALOG) return true;
  return false;
}

CliSession::CliSession() {
  user.onMessage = [this](const ShownMessage& message) {
    if (StopShown()) m_messageAfterStop = true;
    const bool endsLine = !message.text.empty() && message.text.back() == '\n';
    // The text may hold what came from outside: a file's name or bytes, the environment's values.
    std::fprintf(stderr, "%s: %s%s", MessageText(message.caption).c_str(), MessageText(message.text).c_str(),
                 endsLine ? "" : "\n");
    std::fflush(stderr);
  };
}

void CliSession::QueueRead(const std::string& path) {
  user.Press(IDC_READ);
  user.ChooseFile(path);  // read as named: no extension is added
}

// As the application runs it: the dialog is its main window while it is open.
int CliSession::Run() {
  AfxGetApp()->m_pMainWnd = &dlg;
  const int result = dlg.DoModal();
  AfxGetApp()->m_pMainWnd = nullptr;
  return result;
}
