// Acts for the user at the start and in tests of the Qt window system: presses a button of the first
// dialog and answers the file dialog it opens, chooses entries in its lists, and answers the file
// dialogs that follow with the paths given. The window system stays the window system.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/QtWindowSystem.h"

// Before the QApplication: Qt keeps its sockets and locks in $XDG_RUNTIME_DIR, which must be a
// folder of the user's own, for the user alone. A start without one (root under Xvfb, a container)
// or with another user's (after su) gets a folder of its own in the temporary folder instead, as Qt
// would choose, but without Qt's warning on every start. True when the folder is fit for Qt then.
bool PrepareRuntimeFolder();

class QtStartup : public QtStandIn {
 public:
  // Acts on `windowSystem`'s dialogs for as long as it lives.
  explicit QtStartup(QtWindowSystem& windowSystem);
  ~QtStartup() override;
  QtStartup(const QtStartup&) = delete;
  QtStartup& operator=(const QtStartup&) = delete;

  // Once the first dialog is shown, presses its button `controlId` and answers the file dialog that
  // opens then with `path`: how the program opens with a file already read.
  void PressAtStart(int controlId, std::string path);
  // Right after that press, picks the entry `entry` (its exact text) in the list `controlId`, as the
  // user would: how the program opens with an usul already chosen. A list that holds no such entry
  // then is left as it is.
  void ChooseAtStart(int controlId, std::string entry);
  // The choices of ChooseAtStart that found no entry, by their texts, once the start is over.
  const std::vector<std::string>& ChoicesNotFound() const { return m_choicesNotFound; }
  // The next file dialog is answered with `path` instead of being shown. As in the file dialog, a name
  // without an extension gets the default one.
  void AnswerNextFileDialog(std::string path);

  // QtStandIn
  void FirstDialogShown(HWND window) override;
  bool AnswerFileDialog(FileDialogRequest& request) override;

 private:
  void NotFound(const std::string& entry);

  QtWindowSystem& m_windowSystem;
  std::deque<std::string> m_fileAnswers;
  int m_startControl = 0;
  std::string m_startPath;
  std::vector<std::pair<int, std::string>> m_choices;  // list, entry text
  std::vector<std::string> m_choicesNotFound;
  bool m_startAnswerPending = false;  // while the start button is pressed
};
