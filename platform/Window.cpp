// The window model: creating a dialog's windows from its template, and the user's changes to them.
#include "Window.h"

#include <algorithm>

#include "Template.h"
#include "WindowSystem.h"

WindowState* WindowState::Child(int controlId) const {
  const auto at = std::lower_bound(childrenById.begin(), childrenById.end(), controlId,
                                   [](const std::pair<int, WindowState*>& entry, int id) { return entry.first < id; });
  return at != childrenById.end() && at->first == controlId ? at->second : nullptr;
}

namespace {

WindowKind KindOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: return WindowKind::PushButton;
    case ControlKind::Label: return WindowKind::Label;
    case ControlKind::Edit: return WindowKind::Edit;
    case ControlKind::ComboBox: return WindowKind::ComboBox;
    case ControlKind::Icon: return WindowKind::Picture;
    case ControlKind::ProgressBar: return WindowKind::ProgressBar;
    case ControlKind::MarkStrip: return WindowKind::MarkStrip;
  }
  return WindowKind::Label;
}

}  // namespace

namespace {

// The controls by id, those of one id in template order.
void IndexChildren(WindowState& dialog) {
  dialog.childrenById.clear();
  dialog.childrenById.reserve(dialog.children.size());
  for (const auto& child : dialog.children) dialog.childrenById.emplace_back(child->id, child.get());
  std::stable_sort(dialog.childrenById.begin(), dialog.childrenById.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

std::unique_ptr<WindowState> CreateDialogWindow(const DialogTemplate& dialogTemplate, WindowState* owner) {
  auto dialog = std::make_unique<WindowState>();
  dialog->kind = WindowKind::Dialog;
  dialog->id = dialogTemplate.id;
  dialog->text = dialogTemplate.caption;
  dialog->dialogTemplate = &dialogTemplate;
  dialog->owner = owner;
  for (const ControlTemplate& control : dialogTemplate.controls) {
    auto child = std::make_unique<WindowState>();
    child->kind = KindOf(control.kind);
    child->id = control.id;
    if (!child->IsEdit()) child->text = control.text;
    if (control.kind == ControlKind::Icon) child->bigIcon = LoadResourceIcon(control.iconId);
    child->controlTemplate = &control;
    child->parent = dialog.get();
    dialog->children.push_back(std::move(child));
  }
  IndexChildren(*dialog);
  return dialog;
}

void UseDialogTemplate(HWND dialog, const DialogTemplate& dialogTemplate) {
  if (dialogTemplate.controls.size() != dialog->children.size()) return;  // another layout
  dialog->dialogTemplate = &dialogTemplate;
  for (size_t i = 0; i < dialog->children.size(); ++i) {
    WindowState& control = *dialog->children[i];
    const ControlTemplate& t = dialogTemplate.controls[i];
    control.controlTemplate = &t;
    if (!control.IsEdit() && control.kind != WindowKind::Picture) {
      control.text = t.text;
      NotifyChanged(&control, WindowChange::Text);
    }
    if (control.kind != WindowKind::ComboBox || t.initialEntries.empty()) continue;
    control.entries.assign(t.initialEntries.begin(), t.initialEntries.end());
    if (control.curSel >= static_cast<int>(control.entries.size())) control.curSel = -1;
    if (control.curSel >= 0) control.text = control.entries[static_cast<size_t>(control.curSel)];
    NotifyChanged(&control, WindowChange::Entries);
  }
}

void NotifyChanged(HWND window, WindowChange what) { CurrentWindowSystem().WindowChanged(window, what); }

void UserTypes(HWND control, const std::string& text) {
  control->text = text;
  control->selStart = control->selEnd = static_cast<int>(text.size());
  if (control->kind == WindowKind::ComboBox) {
    // Typing selects the entry it spells out, and no entry when it spells none.
    control->curSel = -1;
    for (size_t i = 0; i < control->entries.size(); ++i)
      if (control->entries[i] == text) {
        control->curSel = static_cast<int>(i);
        break;
      }
  }
  NotifyChanged(control, WindowChange::Text);
}

void UserPicks(HWND combo, int index) {
  if (index < 0 || index >= static_cast<int>(combo->entries.size())) return;
  combo->curSel = index;
  combo->text = combo->entries[index];
  combo->selStart = 0;
  combo->selEnd = static_cast<int>(combo->text.size());
  NotifyChanged(combo, WindowChange::Selection);
}
