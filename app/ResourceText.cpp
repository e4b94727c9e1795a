#include "ResourceText.h"

#include <string_view>

#include "platform/Template.h"

const char* ResourceText(UINT id) {
  const std::string_view text = LoadResourceString(id);
  return text.empty() ? "" : text.data();
}
