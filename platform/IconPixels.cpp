// The pixels of the program's icon tables, for the windows that show it and for the icon files made
// from it at build time: one reading of the tables for both.
#include "Template.h"

DWORD IconPixel(const IconResource& icon, const IconImage& image, int x, int y) {
  if (y < 0 || y >= static_cast<int>(image.rows.size()) || x < 0) return 0;
  const std::string_view row = image.rows[y];
  if (x >= static_cast<int>(row.size())) return 0;
  const char c = row[x];
  const int index = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  if (index < 0 || index >= static_cast<int>(icon.palette.size())) return 0;
  return 0xFF000000u | icon.palette[index];
}
