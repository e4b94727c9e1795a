// The window model: creating a dialog's windows from its template, and the user's changes to them.
#include "Window.h"

#include <algorithm>

#include "Template.h"
#include "WindowSystem.h"

WindowState* WindowState::Child(int controlId) const {
  if (!childrenById.empty()) {
    const long long slot = static_cast<long long>(controlId) - firstChildId;
    return slot >= 0 && slot < static_cast<long long>(childrenById.size()) ? childrenById[static_cast<size_t>(slot)]
                                                                           : nullptr;
  }
  for (const auto& child : children)
    if (child->id == controlId) return child.get();
  return nullptr;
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

// A table of the controls by id, as long as it takes no more than a few pages.
void IndexChildren(WindowState& dialog) {
  constexpr long long kMaxSlots = 4096;
  if (dialog.children.empty()) return;
  long long low = dialog.children.front()->id, high = low;
  for (const auto& child : dialog.children) {
    low = std::min<long long>(low, child->id);
    high = std::max<long long>(high, child->id);
  }
  if (high - low >= kMaxSlots) return;
  dialog.firstChildId = static_cast<int>(low);
  dialog.childrenById.assign(static_cast<size_t>(high - low + 1), nullptr);
  for (const auto& child : dialog.children) {
    WindowState*& slot = dialog.childrenById[static_cast<size_t>(child->id - low)];
    if (!slot) slot = child.get();
  }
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
