// How a command of nuv-cli ends: its exit statuses, the process's end once it is done, and the usage
// line printed for --help or for a wrong command line.
#pragma once

#include <string>
#include <string_view>

#include "platform/Afx.h"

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
// line (its id in the string table), on stderr, in the run's language; returns kExitUsage.
int UsageError(UINT usage, std::string_view wrong = {});

// Prints "nuv-cli: PATH: the system's reason" (SystemReason) for an output that could not be made or written
// (error 0: EIO); returns kExitMessage.
int OutputError(const std::string& path, int error);

// The usage line on stdout, for --help; returns kExitDone.
int PrintUsage(UINT usage);
