// The window model: what a dialog and its controls hold, independent of how they are shown.
// The program changes it through CWnd and its kin; the user changes it through a window system
// (scripted in platform/headless, real widgets in platform/qt), which also shows it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Afx.h"

class CWnd;
struct DialogTemplate;
struct ControlTemplate;

enum class WindowKind { Dialog, PushButton, Label, Edit, ComboBox, Picture, ProgressBar, MarkStrip };

// Where a mark of a strip stands across it: in its lower row, its upper row, or over both.
enum class MarkRow { Lower, Upper, Both };

// One mark of a strip of marks, at `start` along the strip and `length` long, in units of the
// strip's span; the heavier it is (0 to 127), the larger it is drawn. `letter` stands for it where
// the strip is shown as text; `name` is written under it where there is room.
struct StripMark {
  int start = 0, length = 0;
  MarkRow row = MarkRow::Lower;
  int weight = 0;
  char letter = ' ';
  std::string name;
  bool operator==(const StripMark&) const = default;
};

struct MenuItem {
  UINT flags = MF_STRING;  // MF_SEPARATOR, MF_CHECKED
  UINT id = 0;
  std::string text;
};

// One menu of a dialog's menu bar. Its entries are window menu commands: choosing one sends
// WM_SYSCOMMAND with its id, so that the menu bar and the window menu share their handlers.
struct MenuBarMenu {
  std::string title;
  std::vector<MenuItem> items;
};

struct WindowState {
  WindowKind kind = WindowKind::Dialog;
  int id = 0;                                          // control id; for a dialog, its template id
  std::string text;                                    // caption, label, edit text, or the edit field of a combo box
  std::vector<std::string> entries;                    // list of a combo box
  int curSel = -1;                                     // current entry of a combo box, -1 for none
  int selStart = 0, selEnd = 0;                        // selected characters of an edit field
  int rangeLower = 0, rangeUpper = 100, position = 0;  // a progress bar
  std::vector<StripMark> marks;  // a strip of marks, over `span` units, with one of them lit or none
  int span = 0, litMark = -1;
  int beats = 0;         // the strip's span in beats, numbered under it; 0 for none
  bool checked = false;  // a push button that stays down (kToggle) while it is
  bool enabled = true;
  bool iconic = false;                           // a dialog that is minimised
  HICON bigIcon = nullptr, smallIcon = nullptr;  // a dialog's icons, or a picture's image
  std::vector<MenuItem> systemMenu;              // a dialog's own entries of its window menu
  std::vector<MenuBarMenu> menuBar;              // a dialog's menu bar; none when empty

  const DialogTemplate* dialogTemplate = nullptr;
  const ControlTemplate* controlTemplate = nullptr;
  WindowState* parent = nullptr;
  WindowState* owner = nullptr;                        // the window a modal dialog disables while it runs
  WindowState* focus = nullptr;                        // a dialog's control with the keyboard focus
  std::vector<std::unique_ptr<WindowState>> children;  // controls in template (tab) order
  // The controls sorted by id, the first in template order first among those of one id, for Child:
  // the data exchange asks for every field each time. (A table indexed by id took two pages of every
  // dialog, written as it was made: the ids run from -1 to above 1000.)
  std::vector<std::pair<int, WindowState*>> childrenById;
  CWnd* wnd = nullptr;   // the C++ object bound to this window, if any
  void* view = nullptr;  // the window system's own object for it

  WindowState* Child(int controlId) const;
  bool IsEdit() const { return kind == WindowKind::Edit || kind == WindowKind::ComboBox; }
};

// What a change in the model touched, so that a view can redraw just that.
enum class WindowChange { Text, Entries, Selection, Focus, Enabled, Icon, Menu, Position, Marks, Check };

// Creates the window of a dialog template: the dialog with its controls and list entries absent.
std::unique_ptr<WindowState> CreateDialogWindow(const DialogTemplate& dialogTemplate, WindowState* owner);

// The dialog in the words of another template of its layout (the same controls in the same order),
// as when the program changes its language: the controls take their templates, the labels and
// buttons their texts, and the lists of the template its entries, each list keeping its current
// entry, or the text typed into it when it has none. The caption stays: the program sets it.
void UseDialogTemplate(HWND dialog, const DialogTemplate& dialogTemplate);

// The model's changes, told to the window system showing it.
void NotifyChanged(HWND window, WindowChange what);

// User actions on the model, as a window system delivers them.
void UserTypes(HWND control, const std::string& text);
void UserPicks(HWND combo, int index);
