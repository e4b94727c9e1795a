// A window system without windows: a scripted user acts on the dialogs in memory, and every message
// box is recorded and acknowledged. The tests and nuv-cli run the real dialogs on it.
//
// The script is one queue of user actions. The modal loop of whichever dialog is innermost when an
// action comes up takes it: actions queued after pressing "&Nuv" reach the stop dialog that the
// Play command opens. A file dialog takes the next action if it answers a file dialog, and is
// cancelled otherwise. A dialog whose loop finds the queue empty is closed as with Esc.
//
// Time passes for the timers only while the user waits (Wait, or FireDueTimers from an action): then
// each timer that has fallen due sends its WM_TIMER, once, however long it was overdue. The time is
// the machine's steady clock, or, once a test calls UseTestClock, a clock that only the script moves:
// Wait(ms) then moves it on at once, firing each timer at the moments it falls due, and AdvanceClock
// moves it as time spent busy, firing nothing.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileDialog.h"
#include "platform/WindowSystem.h"

struct ShownMessage {
  std::string caption;
  std::string text;
  UINT type;
};

struct DrawnIcon {
  int dialogId;
  int x, y;
  HICON icon;
};

class HeadlessWindowSystem : public WindowSystem {
 public:
  HeadlessWindowSystem();
  ~HeadlessWindowSystem() override;

  // The scripted user, one action each.
  void Type(int controlId, std::string text);  // into an edit, or a combo box's edit field
  void Pick(int controlId, int index);         // a list entry of a combo box
  void Press(int controlId);                   // a push button
  void PressEnter();                           // on the control that has the focus
  void PressEscape();
  void PressKey(WPARAM key);                                   // a virtual key, offered to the dialog first
  void CloseBox();                                             // the close box of the caption
  void ChooseSystemMenu(UINT command);                         // an entry of the window menu
  void Minimize(bool iconic);                                  // minimise or restore; the window is then painted
  void AnswerFile(std::string path);                           // the next file dialog gets this name typed in
  void ChooseFile(std::string path);                           // the next file dialog chooses exactly this file
  void CancelFile();                                           // the next file dialog is cancelled
  void Do(std::function<void(HeadlessWindowSystem&)> action);  // anything else, on the innermost dialog
  void Wait(int ms);  // lets this much time pass, with the timers firing as they fall due

  // The clock the script moves, from now on; its time starts where the steady clock is.
  void UseTestClock();
  void AdvanceClock(int ms);  // with the test clock: time passes while the program is busy

  // Sends WM_TIMER for every timer due now; returns the milliseconds until the next one is due, or -1
  // when no timer runs.
  int FireDueTimers();

  // What the user has seen.
  const std::vector<ShownMessage>& Messages() const { return m_messages; }
  void ClearMessages() { m_messages.clear(); }
  const std::vector<FileDialogRequest>& FileDialogs() const { return m_fileDialogs; }
  const std::vector<int>& DialogsShown() const { return m_dialogsShown; }  // template ids, in order
  const std::vector<DrawnIcon>& DrawnIcons() const { return m_drawnIcons; }
  // Script actions that could not be carried out (no such control, entry out of range).
  const std::vector<std::string>& ScriptErrors() const { return m_scriptErrors; }
  bool ScriptDone() const { return m_script.empty(); }

  // Called for every message box as it is shown, e.g. to print it.
  std::function<void(const ShownMessage&)> onMessage;

  // A strip of marks as text: each mark's letter in three columns, the lit one in brackets
  // (" D [d] t ").
  static std::string StripText(HWND strip);

  // The innermost dialog running now, and one of its controls.
  HWND TopWindow() const { return m_loops.empty() ? nullptr : m_loops.back().window; }
  HWND Control(int controlId) const;

  // What the innermost dialog shows, as a user reads it off the screen; for a control it does not
  // have, what an empty one shows.
  int TopDialogId() const;  // its template id, 0 when none runs
  std::string TopTitle() const;
  std::string TextOf(int controlId) const;                  // an edit's, a label's, a combo box's edit field
  std::vector<std::string> EntriesOf(int controlId) const;  // a combo box's list
  int CurrentEntryOf(int controlId) const;                  // -1 for none
  std::string StripTextOf(int controlId) const;             // a mark strip's marks as text (StripText)

  // WindowSystem
  int RunModal(CDialog& dialog) override;
  void EndModal(CDialog& dialog, int result) override;
  int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
  bool RunFileDialog(FileDialogRequest& request) override;
  void WindowChanged(HWND, WindowChange) override {}
  void DrawIcon(HWND window, int x, int y, HICON icon) override;
  CRect ClientRect(HWND window) override;
  void SetTimer(HWND window, UINT_PTR id, UINT elapseMs) override;
  bool KillTimer(HWND window, UINT_PTR id) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Action {
    enum class Kind {
      Type,
      Pick,
      Press,
      Enter,
      Escape,
      Key,
      CloseBox,
      SysCommand,
      Minimize,
      File,
      CancelFile,
      Do,
      Wait
    };
    Kind kind;
    int id = 0;
    std::string text;
    std::function<void(HeadlessWindowSystem&)> call;
  };
  struct Loop {
    CDialog* dialog;
    HWND window;
    bool ended = false;
    int result = 0;
  };
  struct Timer {
    HWND window;
    UINT_PTR id;
    Clock::duration interval;
    Clock::time_point due;
  };

  Clock::time_point Now() const { return m_testClock ? m_testNow : Clock::now(); }
  void WaitOnTestClock(int ms);
  void Queue(Action action) { m_script.push_back(std::move(action)); }
  void Perform(const Action& action);
  void Command(int id);
  HWND ControlOrError(int controlId);

  std::deque<Action> m_script;
  std::vector<Loop> m_loops;
  std::vector<ShownMessage> m_messages;
  std::vector<FileDialogRequest> m_fileDialogs;
  std::vector<int> m_dialogsShown;
  std::vector<DrawnIcon> m_drawnIcons;
  std::vector<std::string> m_scriptErrors;
  std::vector<Timer> m_timers;
  bool m_testClock = false;
  Clock::time_point m_testNow;
  WindowSystem* m_previous;
};
