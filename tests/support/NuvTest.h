// Shared pieces of the tests: note files written on the fly, and the main dialog run on the headless
// window system with a scripted user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/NuvDlg.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "support/NoteText.h"

// A folder of its own for one test, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  std::string Write(const std::string& name, std::string_view bytes) const;
  std::vector<std::string> Files() const;  // names of the files in it, sorted

 private:
  std::string m_path;
};

std::string DataPath(const std::string& name);  // a file in tests/data

// The main dialog on a headless window system. Queue the user's actions on `user`, then Run():
// the dialog opens (OnInitDialog), takes the actions in order and closes when they are done.
// Checks meant for the open dialog go into user.Do(...).
struct DialogSession {
  HeadlessWindowSystem user;
  CNuvDlg dlg;
  TempDir dir;

  // Queues "&Oku" answered with a note file holding these bytes.
  void QueueRead(std::string_view bytes, const std::string& name = "piece.nta");
  int Run();
  // Runs the dialog with just a read of these bytes.
  void Read(std::string_view bytes, const std::string& name = "piece.nta");

  std::vector<std::string> MessageTexts() const;
};

// The identification's messages as they are shown, with their numbers filled in.
std::string MessageA(int position);
std::string MessageB(int entry);
std::string MessageC(int entry, int timeValue);

std::string Repeat(const std::string& piece, int times);

// The entries of a combo box of the dialog that is open now.
std::vector<std::string> Entries(const HeadlessWindowSystem& user, int controlId);
std::string Text(const HeadlessWindowSystem& user, int controlId);
