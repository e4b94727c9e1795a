// The lookups into the program's resources, which its application object hands over at start.
#include "Template.h"

namespace {
const ResourceTable* s_resources = nullptr;
}

void UseResources(const ResourceTable* resources) { s_resources = resources; }

const ResourceTable* ResourcesInUse() { return s_resources; }

const DialogTemplate* FindDialogTemplate(int id) {
  if (!s_resources) return nullptr;
  for (const DialogTemplate& dialog : s_resources->dialogs)
    if (dialog.id == id) return &dialog;
  return nullptr;
}

std::string_view LoadResourceString(UINT id) {
  if (!s_resources) return {};
  for (const StringResource& string : s_resources->strings)
    if (string.id == id) return string.text;
  return {};
}

HICON LoadResourceIcon(int id) {
  if (!s_resources) return nullptr;
  for (const IconResource* icon : s_resources->icons)
    if (icon->id == id) return icon;
  return nullptr;
}

const VersionInfo& ResourceVersionInfo() {
  static const VersionInfo kNone = {};
  return s_resources ? s_resources->version : kNone;
}
