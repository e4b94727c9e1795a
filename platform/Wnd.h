// CWnd: a C++ object bound to a window of the model, with message maps that route the window's
// messages to its handlers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Afx.h"
#include "Window.h"

class CWnd;
class CDataExchange;

// A message map entry names its handler by the pointer type of the handler's signature.
struct MessageMapEntry {
  UINT message;             // 0 ends a map
  UINT code;                // notification code, for WM_COMMAND
  UINT id;                  // control id, for WM_COMMAND
  void (CWnd::*handler)();  // WM_COMMAND, WM_PAINT
  void (CWnd::*sysCommandHandler)(UINT, LPARAM);
  HCURSOR (CWnd::*queryDragIconHandler)();
  void (CWnd::*timerHandler)(UINT_PTR);
};

struct MessageMap {
  const MessageMap* (*base)();
  const MessageMapEntry* entries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const MessageMap* GetThisMessageMap(); \
  const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const MessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass = theClass;                                                     \
    using TheBaseClass = baseClass;                                                 \
    static const MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                    \
  { 0, 0, 0, nullptr, nullptr, nullptr, nullptr }                            \
  }                                                                          \
  ;                                                                          \
  static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                               \
  }

#define ON_COMMAND(id, memberFn)                                                                                \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<void (CWnd::*)()>(&ThisClass::memberFn), nullptr, \
   nullptr,    nullptr},
#define ON_BN_CLICKED(id, memberFn) ON_COMMAND(id, memberFn)
#define ON_WM_PAINT() {WM_PAINT, 0, 0, static_cast<void (CWnd::*)()>(&ThisClass::OnPaint), nullptr, nullptr, nullptr},
#define ON_WM_SYSCOMMAND() \
  {WM_SYSCOMMAND, 0, 0, nullptr, static_cast<void (CWnd::*)(UINT, LPARAM)>(&ThisClass::OnSysCommand), nullptr, nullptr},
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, nullptr, nullptr, static_cast<HCURSOR (CWnd::*)()>(&ThisClass::OnQueryDragIcon), nullptr},
#define ON_WM_TIMER() \
  {WM_TIMER, 0, 0, nullptr, nullptr, nullptr, static_cast<void (CWnd::*)(UINT_PTR)>(&ThisClass::OnTimer)},

// The window menu of a dialog (its "system menu").
class CMenu {
 public:
  explicit CMenu(HWND window) : m_window(window) {}
  BOOL AppendMenu(UINT flags, UINT id = 0, LPCTSTR text = nullptr);

 private:
  HWND m_window;
};

// The window system's command that closes a window from its caption or menu.
constexpr UINT SC_CLOSE = 0xF060;

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd();

  HWND m_hWnd = nullptr;

  // Binds this object to a control of `parent`'s window; false when there is no such control.
  BOOL SubclassDlgItem(int id, CWnd* parent);
  HWND GetDlgItem(int id) const;

  void SetWindowText(LPCTSTR text);
  std::string GetWindowText() const;
  // A toggle button down or up.
  void SetCheck(bool checked);
  bool GetCheck() const { return m_hWnd && m_hWnd->checked; }
  void SetIcon(HICON icon, BOOL bigIcon);
  BOOL IsIconic() const;
  void GetClientRect(CRect* rect) const;
  // The window menu, to append the program's entries to; with `revert`, the program's entries gone.
  CMenu* GetSystemMenu(BOOL revert);
  // The dialog's menu bar, in place of the one it had (none when `menus` is empty).
  void SetMenuBar(std::vector<MenuBarMenu> menus);
  // WM_TIMER with `id` comes every `elapseMs` while the window's dialog runs, until KillTimer or the
  // dialog's end; setting an id again restarts it. Returns id, or 0 without a window.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);  // FALSE when no such timer runs

  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Message handlers with the window system's default behaviour.
  void OnPaint();
  void OnSysCommand(UINT id, LPARAM lParam);
  HCURSOR OnQueryDragIcon();
  void OnTimer(UINT_PTR id);

  // Routes a message through the message maps; false when no entry took it.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A key pressed in the window or one of its controls, before the control has it: TRUE when the
  // window took it, and the control never sees it.
  virtual BOOL PreTranslateMessage(MSG*) { return FALSE; }

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
  static const MessageMap* GetThisMessageMap();
  // What a window does with a message no map entry takes.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  CMenu m_systemMenu{nullptr};
};

// Shows a message box owned by the active window, with the program's name as its caption.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK);

// A device context for painting a window inside its WM_PAINT handler.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* window) : m_window(window->m_hWnd) {}
  HDC GetSafeHdc() const { return reinterpret_cast<HDC>(m_window); }
  BOOL DrawIcon(int x, int y, HICON icon);

 private:
  HWND m_window;
};
