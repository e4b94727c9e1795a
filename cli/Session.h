// What nuv-cli's commands share: the table entry of a command, the main dialog run on the headless
// window system with the file read as a user reads it, message boxes on stderr, JSON texts.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <tuple>

#include "app/NuvDlg.h"
#include "platform/headless/HeadlessWindowSystem.h"

// One command of nuv-cli: the word after "nuv-cli", its one-line usage, and what it does.
struct CliCommand {
  std::string_view name;
  std::string_view usage;             // e.g. "nuv-cli info [--json] FILE.nta"
  int (*run)(int argc, char** argv);  // argv[0] is the command's own name
};

// Exit statuses: done exactly as asked; nothing done (the file was not read, the command ended at a
// message, an output could not be written); the command line was wrong; done, but a message said
// what was approximated, passed over or left out. One rule for every command.
constexpr int kExitDone = 0;
constexpr int kExitMessage = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPartly = 3;

// How nuv-cli's own run ends once a command is done: its main sets a function that flushes standard
// output as main's end does and ends the process (std::exit) with the status that gives. A command
// whose outputs are all in place returns through EndCommand, which ends there: the dialog, its
// controls and its tables are left for the process's end to free, rather than taken down piece by
// piece first (an unmapping for each large table, a free for every control and list entry: 3 % of
// a render). Where the commands run
// inside another program (the tests, the benchmarks) none is set, and EndCommand returns the status.
void SetProcessEnd(int (*end)(int status));
int EndCommand(int status);

// Prints "nuv-cli: " and what is wrong, when anything is, then "usage: " and the command's usage
// line, on stderr; returns kExitUsage.
int UsageError(std::string_view usage, std::string_view wrong = {});

// Which file a path names: the device and inode of the file it names through its links; for one
// still to be made, the folder it will be made in and its name there, found through a link that
// names no file yet as an output is written through it. False when that folder does not exist.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for a file that exists
  bool operator==(const FileIdentity&) const = default;
  bool operator<(const FileIdentity& other) const {
    return std::tie(device, inode, name) < std::tie(other.device, other.inode, other.name);
  }
};
bool IdentifyFile(std::string path, FileIdentity& identity);

// Whether two paths name one file, by their identities: through symbolic and hard links as well.
bool SameFile(const std::string& a, const std::string& b);
// "'A' and 'B' are the same file", as cp says it.
std::string SameFileText(const std::string& a, const std::string& b);

// An output named as a folder: "DIR/", or a folder that exists; and that folder with its "/".
bool IsFolder(const std::string& path);
std::string FolderPath(const std::string& path);

// The usage line on stdout, for --help; returns kExitDone.
int PrintUsage(std::string_view usage);

// Text from a file or a command line as a terminal may show it: control characters as \xNN (\t, \n
// and \r as themselves escaped), so that a name cannot move the cursor or change the terminal.
std::string TerminalText(std::string_view text);
// The same for a message of several lines: its line ends stay, every other control character is
// escaped (a carriage return too, which could write over what the line said).
std::string MessageText(std::string_view text);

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

// text as a JSON string, quotes included. UTF-8 passes as it is; a byte that is not part of a UTF-8
// sequence (a file name in another code page) is written as the Latin-1 character of that byte.
std::string JsonString(std::string_view text);
