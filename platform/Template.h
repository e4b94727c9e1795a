// Dialog templates, string table and icons: the shapes of the resources the program is built from.
// The program's own resources are constant tables in res/, which its application object hands to
// the platform at start (UseResources); the lookups below answer from them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "Afx.h"

enum class ControlKind { PushButton, DefPushButton, Label, Edit, ComboBox, Icon, ProgressBar, MarkStrip };

// Styles that change behaviour; the rest of a control's look is the window system's.
enum ControlStyle : unsigned {
  kTabStop = 1u << 0,
  kBorder = 1u << 1,
  kAutoHScroll = 1u << 2,  // edits: the text scrolls instead of stopping at the right edge
  kDropDown = 1u << 3,     // combo boxes: an edit field with a list that opens below it
  kVScroll = 1u << 4,
  kCenter = 1u << 6,  // labels: the text centred
  kToggle = 1u << 7,  // push buttons: down while checked, as the program sets it
  kNotify = 1u << 8,  // labels: a click on one is its command (BN_CLICKED) to the dialog
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  std::string_view text;  // for an icon: empty, the picture is `iconId`
  int x, y, cx, cy;       // dialog units
  unsigned style;
  std::span<const std::string_view> initialEntries = {};  // combo list entries added at creation
  int iconId = 0;
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  std::string_view fontName;
  int fontSize;
  int cx, cy;      // dialog units
  bool appWindow;  // has its own task-bar button
  std::span<const ControlTemplate> controls;
};

struct IconImage {
  int size;                                // width and height in pixels
  std::span<const std::string_view> rows;  // one character per pixel, an index into the palette
};

struct IconResource {
  int id;
  std::span<const DWORD> palette;     // 0xRRGGBB; palette character '.' is transparent
  std::span<const IconImage> images;  // largest first
};

struct VersionInfo {
  std::string_view fileVersion, productVersion, fileDescription, internalName, originalFilename, productName;
};

struct StringResource {
  UINT id;
  std::string_view text;  // UTF-8; a literal, so a NUL follows it
};

struct ResourceTable {
  std::span<const DialogTemplate> dialogs;
  std::span<const StringResource> strings;
  std::span<const IconResource* const> icons;
  VersionInfo version;
};

// The resources the lookups answer from, for the rest of the run (nullptr: none).
void UseResources(const ResourceTable* resources);
const ResourceTable* ResourcesInUse();

// Dialog units in pixels: a horizontal unit is a quarter of the font's average character width,
// a vertical one an eighth of its height (the base units, in pixels).
struct DialogBaseUnits {
  int width;
  int height;
};
constexpr int DialogUnitsX(int units, DialogBaseUnits base) { return units * base.width / 4; }
constexpr int DialogUnitsY(int units, DialogBaseUnits base) { return units * base.height / 8; }

// A version of the version information, "1, 0, 0, 1", as a command line prints it: "1.0.0.1".
inline std::string DottedVersion(std::string_view version) {
  std::string dotted;
  for (const char c : version)
    if (c != ' ') dotted += c == ',' ? '.' : c;
  return dotted;
}

// One pixel of an icon's image as 0xAARRGGBB: opaque, in its palette colour, or 0 where the image
// is transparent (or has no pixel there).
DWORD IconPixel(const IconResource& icon, const IconImage& image, int x, int y);

// Lookups into the resources handed over; nullptr or empty when there is no such resource.
const DialogTemplate* FindDialogTemplate(int id);
std::string_view LoadResourceString(UINT id);
HICON LoadResourceIcon(int id);
const VersionInfo& ResourceVersionInfo();
