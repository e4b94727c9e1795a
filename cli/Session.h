// What nuv-cli's commands share: the table entry of a command, the main dialog run on the headless
// window system with the file read as a user reads it, message boxes on stderr, JSON texts.
#pragma once

#include <string>
#include <string_view>

#include "app/NuvDlg.h"
#include "platform/headless/HeadlessWindowSystem.h"

// One command of nuv-cli: the word after "nuv-cli", its one-line usage, and what it does.
struct CliCommand {
  std::string_view name;
  std::string_view usage;             // e.g. "nuv-cli info [--json] FILE.nta"
  int (*run)(int argc, char** argv);  // argv[0] is the command's own name
};

// Exit statuses: done without a message; a message box was shown; the command line was wrong.
constexpr int kExitDone = 0;
constexpr int kExitMessage = 1;
constexpr int kExitUsage = 2;

// Prints "usage: " and the command's usage line on stderr; returns kExitUsage.
int UsageError(std::string_view usage);

// The main dialog with a scripted user. Queue the actions, then Run(): the dialog opens, takes them
// in order and closes when they are done; its members stay readable afterwards.
struct CliSession {
  HeadlessWindowSystem user;
  CNuvDlg dlg;

  CliSession();  // every message box is printed on stderr as "caption: text" when it is shown
  void QueueRead(const std::string& path);  // presses "&Oku" and answers the file dialog with path
  int Run();
  // Whether a message that is not only information was shown: what an import approximated is
  // told, but the piece was read.
  bool MessageShown() const {
    for (const ShownMessage& message : user.Messages())
      if ((message.type & MB_ICONMASK) != MB_ICONINFORMATION) return true;
    return false;
  }
};

// text as a JSON string, quotes included. UTF-8 passes as it is; a byte that is not part of a UTF-8
// sequence (a file name in another code page) is written as the Latin-1 character of that byte.
std::string JsonString(std::string_view text);
