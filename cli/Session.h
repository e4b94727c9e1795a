// The main dialog of nuv-cli's commands, run on the headless window system with the file read as a
// user reads it and its message boxes on stderr.
#pragma once

#include <sys/types.h>

#include <string>

#include "app/NuvDlg.h"
#include "platform/headless/HeadlessWindowSystem.h"

// The main dialog with a scripted user. Queue the actions, then Run(): the dialog opens, takes them
// in order and closes when they are done; its members stay readable afterwards.
struct CliSession {
  HeadlessWindowSystem user;
  CNuvDlg dlg;

  CliSession();  // every message box is printed on stderr as "caption: text" when it is shown, escaped
  void QueueRead(const std::string& path);  // presses "&Oku" and chooses exactly this file
  int Run();
  // Whether any message was shown. Of a piece that was read, each tells what was approximated,
  // passed over or left out: what an import approximated as much as a fault of the note text.
  bool MessageShown() const { return !user.Messages().empty(); }
  bool StopShown() const;                                       // the stop dialog opened
  bool MessageAfterStop() const { return m_messageAfterStop; }  // and a message box came after it

 private:
  bool m_messageAfterStop = false;
};
