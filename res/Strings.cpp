// The string table: every caption and message text the program shows, by its IDS_ id.
#include "res/Resource.h"
#include "res/Resources.h"

namespace {

constexpr StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Nuv..."},
};

}  // namespace

std::span<const StringResource> StringTable() { return kStrings; }

const ResourceTable& ProgramResources() {
  static const IconResource* const kIcons[] = {&MainIcon()};
  static const ResourceTable kTable = {DialogTemplates(), StringTable(), kIcons, ProgramVersion()};
  return kTable;
}
