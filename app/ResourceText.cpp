// The string table's texts, and the system's reasons in them.
#include "ResourceText.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/Template.h"
#include "res/Resource.h"

namespace {

struct Reason {
  int error;
  UINT id;
};
constexpr Reason kReasons[] = {
    {ENOENT, IDS_SYSTEM_ENOENT},   {EACCES, IDS_SYSTEM_EACCES},
    {EPERM, IDS_SYSTEM_EPERM},     {ENOSPC, IDS_SYSTEM_ENOSPC},
    {EDQUOT, IDS_SYSTEM_EDQUOT},   {EISDIR, IDS_SYSTEM_EISDIR},
    {ENOTDIR, IDS_SYSTEM_ENOTDIR}, {EROFS, IDS_SYSTEM_EROFS},
    {ELOOP, IDS_SYSTEM_ELOOP},     {ENAMETOOLONG, IDS_SYSTEM_ENAMETOOLONG},
    {EIO, IDS_SYSTEM_EIO},         {EEXIST, IDS_SYSTEM_EEXIST},
    {EFBIG, IDS_SYSTEM_EFBIG},     {EPIPE, IDS_SYSTEM_EPIPE},
    {EBUSY, IDS_SYSTEM_EBUSY},     {ETXTBSY, IDS_SYSTEM_ETXTBSY},
    {ENOEXEC, IDS_SYSTEM_ENOEXEC},
};

}  // namespace

const char* ResourceText(UINT id) {
  const std::string_view text = LoadResourceString(id);
  return text.empty() ? "" : text.data();
}

const char* SystemReason(int error) {
  if (error == 0) error = EIO;
  for (const Reason& reason : kReasons)
    if (reason.error == error) return ResourceText(reason.id);
  return std::strerror(error);
}
