// nuv-cli's lines filled from the string table, and the system's reasons in the run's language.
#include "Said.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "res/Resource.h"

namespace {

struct Reason {
  int error;
  UINT id;
};
constexpr Reason kReasons[] = {
    {ENOENT, IDS_CLI_ENOENT},   {EACCES, IDS_CLI_EACCES},
    {EPERM, IDS_CLI_EPERM},     {ENOSPC, IDS_CLI_ENOSPC},
    {EDQUOT, IDS_CLI_EDQUOT},   {EISDIR, IDS_CLI_EISDIR},
    {ENOTDIR, IDS_CLI_ENOTDIR}, {EROFS, IDS_CLI_EROFS},
    {ELOOP, IDS_CLI_ELOOP},     {ENAMETOOLONG, IDS_CLI_ENAMETOOLONG},
    {EIO, IDS_CLI_EIO},         {EEXIST, IDS_CLI_EEXIST},
    {EFBIG, IDS_CLI_EFBIG},     {EPIPE, IDS_CLI_EPIPE},
    {EBUSY, IDS_CLI_EBUSY},     {ETXTBSY, IDS_CLI_ETXTBSY},
    {ENOEXEC, IDS_CLI_ENOEXEC},
};

}  // namespace

std::string FilledText(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string SystemReason(int error) {
  if (error == 0) error = EIO;
  for (const Reason& reason : kReasons)
    if (reason.error == error) return ResourceText(reason.id);
  return std::strerror(error);
}
