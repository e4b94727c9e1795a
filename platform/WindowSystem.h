// The one interface to a window system. platform/headless implements it with a scripted user and
// recorded message boxes, platform/qt with real windows. The program never sees either: it talks
// to CWnd, CDialog, CComboBox and CFileDialog, which talk to the window model and to this.
#pragma once

#include <string_view>

#include "Afx.h"
#include "Window.h"

class CDialog;
struct FileDialogRequest;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Shows a dialog whose window and controls have been created and initialised, and runs its
  // modal loop until EndModal; returns the result given to EndModal.
  virtual int RunModal(CDialog& dialog) = 0;
  virtual void EndModal(CDialog& dialog, int result) = 0;

  // A modal message box; returns the id of the button that closed it.
  virtual int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) = 0;

  // An open dialog; true and request.chosenPath filled when the user chose a file.
  virtual bool RunFileDialog(FileDialogRequest& request) = 0;

  // The model changed; a view brings itself up to date.
  virtual void WindowChanged(HWND window, WindowChange what) = 0;

  // Draws an icon into a window while it paints.
  virtual void DrawIcon(HWND window, int x, int y, HICON icon) = 0;

  // The inside of a window, in pixels, from 0, 0.
  virtual CRect ClientRect(HWND window) = 0;

  // Timers: the window gets WM_TIMER with `id` every `elapseMs` while a modal loop runs, until the
  // timer is killed or the window's dialog ends. Setting a running id again restarts it.
  virtual void SetTimer(HWND window, UINT_PTR id, UINT elapseMs) = 0;
  virtual bool KillTimer(HWND window, UINT_PTR id) = 0;

  // The program speaks another language from now on ("tr" or "en"): the window system's own texts
  // (its file dialogs, its buttons) follow. Nothing where it has no texts of its own.
  virtual void UseLanguage(std::string_view /*code*/) {}
};

// The window system the program runs on. Setting one returns the one it replaces.
WindowSystem& CurrentWindowSystem();
WindowSystem* SetWindowSystem(WindowSystem* windowSystem);
