#include "HeadlessWindowSystem.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/Dialog.h"
#include "platform/Template.h"

// The current window system for as long as it lives, so that each test can make its own.
HeadlessWindowSystem::HeadlessWindowSystem() : m_previous(SetWindowSystem(this)) {}

HeadlessWindowSystem::~HeadlessWindowSystem() { SetWindowSystem(m_previous); }

void HeadlessWindowSystem::Type(int controlId, std::string text) {
  Queue({Action::Kind::Type, controlId, std::move(text), {}});
}
void HeadlessWindowSystem::Pick(int controlId, int index) {
  Queue({Action::Kind::Pick, controlId, std::to_string(index), {}});
}
void HeadlessWindowSystem::Press(int controlId) { Queue({Action::Kind::Press, controlId, {}, {}}); }
void HeadlessWindowSystem::PressEnter() { Queue({Action::Kind::Enter, 0, {}, {}}); }
void HeadlessWindowSystem::PressEscape() { Queue({Action::Kind::Escape, 0, {}, {}}); }
void HeadlessWindowSystem::PressKey(WPARAM key) { Queue({Action::Kind::Key, static_cast<int>(key), {}, {}}); }
void HeadlessWindowSystem::CloseBox() { Queue({Action::Kind::CloseBox, 0, {}, {}}); }
void HeadlessWindowSystem::ChooseSystemMenu(UINT command) {
  Queue({Action::Kind::SysCommand, static_cast<int>(command), {}, {}});
}
void HeadlessWindowSystem::Minimize(bool iconic) { Queue({Action::Kind::Minimize, iconic ? 1 : 0, {}, {}}); }
void HeadlessWindowSystem::AnswerFile(std::string path) { Queue({Action::Kind::File, 0, std::move(path), {}}); }
void HeadlessWindowSystem::ChooseFile(std::string path) { Queue({Action::Kind::File, 1, std::move(path), {}}); }
void HeadlessWindowSystem::CancelFile() { Queue({Action::Kind::CancelFile, 0, {}, {}}); }
void HeadlessWindowSystem::Do(std::function<void(HeadlessWindowSystem&)> action) {
  Queue({Action::Kind::Do, 0, {}, std::move(action)});
}
void HeadlessWindowSystem::Wait(int ms) { Queue({Action::Kind::Wait, ms, {}, {}}); }

void HeadlessWindowSystem::UseTestClock() {
  if (!m_testClock) m_testNow = Clock::now();
  m_testClock = true;
}

void HeadlessWindowSystem::AdvanceClock(int ms) {
  if (m_testClock) m_testNow += std::chrono::milliseconds(ms);
}

HWND HeadlessWindowSystem::Control(int controlId) const {
  HWND top = TopWindow();
  return top ? top->Child(controlId) : nullptr;
}

HWND HeadlessWindowSystem::ControlOrError(int controlId) {
  HWND control = Control(controlId);
  if (!control)
    m_scriptErrors.push_back("dialog " + std::to_string(TopWindow() ? TopWindow()->id : 0) + " has no control " +
                             std::to_string(controlId));
  return control;
}

int HeadlessWindowSystem::RunModal(CDialog& dialog) {
  m_dialogsShown.push_back(dialog.TemplateId());
  m_loops.push_back({&dialog, dialog.m_hWnd});
  const size_t depth = m_loops.size();
  while (!m_loops[depth - 1].ended) {
    if (m_script.empty()) {
      Command(IDCANCEL);
      if (!m_loops[depth - 1].ended) {
        m_scriptErrors.push_back("dialog " + std::to_string(dialog.TemplateId()) + " did not close on Esc");
        m_loops[depth - 1] = {&dialog, dialog.m_hWnd, true, IDCANCEL};
      }
      break;
    }
    Action action = std::move(m_script.front());
    m_script.pop_front();
    Perform(action);
  }
  const int result = m_loops[depth - 1].result;
  m_loops.pop_back();
  // The dialog's window goes, and its timers with it.
  HWND window = dialog.m_hWnd;
  std::erase_if(m_timers, [window](const Timer& t) { return t.window == window || t.window->parent == window; });
  return result;
}

void HeadlessWindowSystem::EndModal(CDialog& dialog, int result) {
  for (Loop& loop : m_loops)
    if (loop.dialog == &dialog) {
      loop.ended = true;
      loop.result = result;
    }
}

void HeadlessWindowSystem::Command(int id) {
  HWND top = TopWindow();
  if (top && top->wnd) top->wnd->SendMessage(WM_COMMAND, static_cast<WPARAM>(id) | (WPARAM{BN_CLICKED} << 16));
}

void HeadlessWindowSystem::Perform(const Action& action) {
  HWND top = TopWindow();
  switch (action.kind) {
    case Action::Kind::Type:
      if (HWND control = ControlOrError(action.id)) {
        top->focus = control;
        UserTypes(control, action.text);
      }
      break;
    case Action::Kind::Pick:
      if (HWND control = ControlOrError(action.id)) {
        const int index = std::stoi(action.text);
        if (index < 0 || index >= static_cast<int>(control->entries.size())) {
          m_scriptErrors.push_back("control " + std::to_string(action.id) + " has no entry " + action.text);
          break;
        }
        top->focus = control;
        UserPicks(control, index);
      }
      break;
    case Action::Kind::Press:
      if (HWND control = ControlOrError(action.id)) {
        if (!control->enabled) break;
        top->focus = control;
        Command(action.id);
      }
      break;
    case Action::Kind::Enter:
      // Enter on a push button presses it; anywhere else it is the dialog's OK.
      if (top->focus && top->focus->kind == WindowKind::PushButton)
        Command(top->focus->id);
      else
        Command(IDOK);
      break;
    case Action::Kind::Escape: Command(IDCANCEL); break;
    case Action::Kind::Key: {
      // Not taken by the dialog, Space presses the push button that has the focus, as it does on Qt.
      MSG key = {top, WM_KEYDOWN, static_cast<WPARAM>(action.id), 0};
      if (top->wnd && top->wnd->PreTranslateMessage(&key)) break;
      if (action.id == static_cast<int>(VK_SPACE) && top->focus && top->focus->kind == WindowKind::PushButton)
        Command(top->focus->id);
      break;
    }
    case Action::Kind::CloseBox:
      if (top->wnd) top->wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
      break;
    case Action::Kind::SysCommand:
      if (top->wnd) top->wnd->SendMessage(WM_SYSCOMMAND, static_cast<WPARAM>(action.id));
      break;
    case Action::Kind::Minimize:
      top->iconic = action.id != 0;
      if (top->wnd) top->wnd->SendMessage(WM_PAINT);
      break;
    case Action::Kind::File:
    case Action::Kind::CancelFile:
      m_scriptErrors.emplace_back("a file was answered while no file dialog was open");
      break;
    case Action::Kind::Do: action.call(*this); break;
    case Action::Kind::Wait: {
      if (m_testClock) {
        WaitOnTestClock(action.id);
        break;
      }
      const Clock::time_point end = Clock::now() + std::chrono::milliseconds(action.id);
      const size_t depth = m_loops.size();
      for (;;) {
        const int next = FireDueTimers();
        if (m_loops.size() < depth || m_loops[depth - 1].ended) break;  // a timer ended the dialog
        const Clock::time_point now = Clock::now();
        if (now >= end) break;
        Clock::time_point until = end;
        if (next >= 0) until = std::min(until, now + std::chrono::milliseconds(next));
        std::this_thread::sleep_until(until);
      }
      break;
    }
  }
}

// The clock goes from one timer's moment to the next, as though the user had waited for each.
void HeadlessWindowSystem::WaitOnTestClock(int ms) {
  const Clock::time_point end = m_testNow + std::chrono::milliseconds(ms);
  const size_t depth = m_loops.size();
  for (;;) {
    FireDueTimers();
    if (m_loops.size() < depth || m_loops[depth - 1].ended) return;  // a timer ended the dialog
    Clock::time_point next = end;
    for (const Timer& t : m_timers) next = std::min(next, t.due);
    if (next >= end) break;
    m_testNow = next;
  }
  m_testNow = end;
  FireDueTimers();
}

void HeadlessWindowSystem::SetTimer(HWND window, UINT_PTR id, UINT elapseMs) {
  // As short as a window system's timer goes, so that a timer of 0 cannot fire without end.
  const Clock::duration interval = std::chrono::milliseconds(std::max<UINT>(elapseMs, 10));
  KillTimer(window, id);
  m_timers.push_back({window, id, interval, Now() + interval});
}

bool HeadlessWindowSystem::KillTimer(HWND window, UINT_PTR id) {
  return std::erase_if(m_timers, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

int HeadlessWindowSystem::FireDueTimers() {
  // Those due now fire once each, in the order they fell due; a handler may kill or set timers.
  const Clock::time_point now = Now();
  std::vector<Timer> due;
  for (const Timer& t : m_timers)
    if (t.due <= now) due.push_back(t);
  std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
  for (const Timer& fired : due) {
    auto running = std::find_if(m_timers.begin(), m_timers.end(),
                                [&](const Timer& t) { return t.window == fired.window && t.id == fired.id; });
    if (running == m_timers.end() || running->due > now) continue;
    running->due = now + running->interval;
    if (fired.window->wnd) fired.window->wnd->SendMessage(WM_TIMER, fired.id);
  }
  if (m_timers.empty()) return -1;
  Clock::time_point next = m_timers.front().due;
  for (const Timer& t : m_timers) next = std::min(next, t.due);
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Now()).count();
  return static_cast<int>(std::max<long long>(wait, 0));
}

int HeadlessWindowSystem::ShowMessageBox(HWND, std::string_view text, std::string_view caption, UINT type) {
  m_messages.push_back({std::string(caption), std::string(text), type});
  if (onMessage) onMessage(m_messages.back());
  return IDOK;
}

bool HeadlessWindowSystem::RunFileDialog(FileDialogRequest& request) {
  m_fileDialogs.push_back(request);
  if (m_script.empty()) return false;
  const Action& next = m_script.front();
  if (next.kind != Action::Kind::File && next.kind != Action::Kind::CancelFile) return false;
  const bool chosen = next.kind == Action::Kind::File;
  if (chosen) {
    request.chosenPath = next.text;
    // As a file dialog does, a name typed without an extension gets the default one, but only when
    // no file has the name as typed. A file chosen is taken as it is.
    const bool typed = next.id == 0;
    const size_t slash = request.chosenPath.find_last_of('/');
    const size_t dot = request.chosenPath.find_last_of('.');
    const bool noExtension = dot == std::string::npos || (slash != std::string::npos && dot < slash);
    if (typed && !request.defaultExtension.empty() && noExtension && access(request.chosenPath.c_str(), F_OK) != 0)
      request.chosenPath += "." + request.defaultExtension;
  }
  m_script.pop_front();
  return chosen;
}

void HeadlessWindowSystem::DrawIcon(HWND window, int x, int y, HICON icon) {
  m_drawnIcons.push_back({window ? window->id : 0, x, y, icon});
}

CRect HeadlessWindowSystem::ClientRect(HWND window) {
  // Dialog units at the base units of an 8-point sans serif font: 6 by 13 pixels per character.
  CRect rect;
  if (window && window->dialogTemplate) {
    constexpr DialogBaseUnits kBase = {6, 13};
    rect.right = DialogUnitsX(window->dialogTemplate->cx, kBase);
    rect.bottom = DialogUnitsY(window->dialogTemplate->cy, kBase);
  }
  return rect;
}

std::string HeadlessWindowSystem::StripText(HWND strip) {
  std::string text;
  if (!strip) return text;
  for (size_t i = 0; i < strip->marks.size(); ++i) {
    const bool lit = static_cast<int>(i) == strip->litMark;
    text += lit ? '[' : ' ';
    text += strip->marks[i].letter;
    text += lit ? ']' : ' ';
  }
  return text;
}

int HeadlessWindowSystem::TopDialogId() const { return TopWindow() ? TopWindow()->id : 0; }

std::string HeadlessWindowSystem::TopTitle() const { return TopWindow() ? TopWindow()->text : std::string(); }

std::string HeadlessWindowSystem::TextOf(int controlId) const {
  const HWND control = Control(controlId);
  return control ? control->text : std::string();
}

std::vector<std::string> HeadlessWindowSystem::EntriesOf(int controlId) const {
  const HWND control = Control(controlId);
  return control ? control->entries : std::vector<std::string>();
}

int HeadlessWindowSystem::CurrentEntryOf(int controlId) const {
  const HWND control = Control(controlId);
  return control ? control->curSel : -1;
}

std::string HeadlessWindowSystem::StripTextOf(int controlId) const { return StripText(Control(controlId)); }
