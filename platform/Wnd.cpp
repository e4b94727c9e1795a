// CWnd: window text, icons, menus, data exchange and the routing of messages to handlers.
#include "Wnd.h"

#include "DataExchange.h"
#include "Dialog.h"
#include "WinApp.h"
#include "WindowSystem.h"

CWnd::~CWnd() {
  if (m_hWnd && m_hWnd->wnd == this) m_hWnd->wnd = nullptr;
}

BOOL CWnd::SubclassDlgItem(int id, CWnd* parent) {
  HWND control = parent->GetDlgItem(id);
  if (!control) return FALSE;
  m_hWnd = control;
  control->wnd = this;
  return TRUE;
}

HWND CWnd::GetDlgItem(int id) const { return m_hWnd ? m_hWnd->Child(id) : nullptr; }

void CWnd::SetWindowText(LPCTSTR text) {
  m_hWnd->text = text ? text : "";
  NotifyChanged(m_hWnd, WindowChange::Text);
}

std::string CWnd::GetWindowText() const { return m_hWnd ? m_hWnd->text : std::string(); }

void CWnd::SetCheck(bool checked) {
  if (m_hWnd->checked == checked) return;
  m_hWnd->checked = checked;
  NotifyChanged(m_hWnd, WindowChange::Check);
}

void CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  (bigIcon ? m_hWnd->bigIcon : m_hWnd->smallIcon) = icon;
  NotifyChanged(m_hWnd, WindowChange::Icon);
}

BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->iconic; }

void CWnd::GetClientRect(CRect* rect) const { *rect = CurrentWindowSystem().ClientRect(m_hWnd); }

CMenu* CWnd::GetSystemMenu(BOOL revert) {
  if (!m_hWnd || m_hWnd->kind != WindowKind::Dialog) return nullptr;
  if (revert && !m_hWnd->systemMenu.empty()) {
    m_hWnd->systemMenu.clear();
    NotifyChanged(m_hWnd, WindowChange::Menu);
  }
  m_systemMenu = CMenu(m_hWnd);
  return &m_systemMenu;
}

void CWnd::SetMenuBar(std::vector<MenuBarMenu> menus) {
  if (!m_hWnd || m_hWnd->kind != WindowKind::Dialog) return;
  m_hWnd->menuBar = std::move(menus);
  NotifyChanged(m_hWnd, WindowChange::Menu);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  if (!m_hWnd) return 0;
  CurrentWindowSystem().SetTimer(m_hWnd, id, elapseMs);
  return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) { return m_hWnd && CurrentWindowSystem().KillTimer(m_hWnd, id); }

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return CurrentWindowSystem().ShowMessageBox(m_hWnd, text ? text : "", caption ? caption : "Error", type);
}

int AfxMessageBox(LPCTSTR text, UINT type) {
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  const CWinApp* app = AfxGetApp();
  return CurrentWindowSystem().ShowMessageBox(GetActiveModalWindow(), text, app ? app->m_pszAppName : "", type);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return !exchange.Failed();
}

void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

const MessageMap* CWnd::GetThisMessageMap() {
  static const MessageMapEntry entries[] = {{0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const UINT id = static_cast<UINT>(wParam & 0xFFFF);
  const UINT code = static_cast<UINT>((wParam >> 16) & 0xFFFF);
  for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
      if (entry->message != message) continue;
      if (message == WM_COMMAND && (entry->id != id || entry->code != code)) continue;
      if (entry->sysCommandHandler)
        (this->*entry->sysCommandHandler)(static_cast<UINT>(wParam), lParam);
      else if (entry->queryDragIconHandler)
        *result = reinterpret_cast<LRESULT>((this->*entry->queryDragIconHandler)());
      else if (entry->timerHandler)
        (this->*entry->timerHandler)(static_cast<UINT_PTR>(wParam));
      else
        (this->*entry->handler)();
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); break;
    case WM_PAINT: OnPaint(); break;
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    default: break;
  }
  return 0;
}

// The window system draws the controls itself; a window has nothing of its own to paint.
void CWnd::OnPaint() {}

void CWnd::OnSysCommand(UINT id, LPARAM) {
  if ((id & 0xFFF0) == SC_CLOSE) SendMessage(WM_COMMAND, IDCANCEL);
}

HCURSOR CWnd::OnQueryDragIcon() { return nullptr; }

void CWnd::OnTimer(UINT_PTR) {}

BOOL CMenu::AppendMenu(UINT flags, UINT id, LPCTSTR text) {
  if (!m_window) return FALSE;
  m_window->systemMenu.push_back({flags, id, (flags & MF_SEPARATOR) || !text ? std::string() : std::string(text)});
  NotifyChanged(m_window, WindowChange::Menu);
  return TRUE;
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) {
  CurrentWindowSystem().DrawIcon(m_window, x, y, icon);
  return TRUE;
}
