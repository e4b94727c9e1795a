// A zip archive made in memory through libzip, opened at run time as the reader opens it.
#include "import/ZipWriter.h"

#include <zip.h>

#include <cstdio>

#include "import/ZipLibrary.h"

std::string ZipBytes(std::span<const ZipEntry> entries, std::string& why) {
  // clang-format off
#define NUV_ZIP_FUNCTIONS(X) \
  X(zip_error_init) X(zip_error_fini) X(zip_error_strerror) X(zip_source_buffer_create) \
  X(zip_open_from_source) X(zip_source_keep) X(zip_source_buffer) X(zip_file_add) \
  X(zip_set_file_compression) X(zip_close) X(zip_discard) X(zip_source_open) X(zip_source_seek) \
  X(zip_source_tell) X(zip_source_read) X(zip_source_close) X(zip_source_free) X(zip_strerror)
  // clang-format on
  struct Functions {
#define NUV_ZIP_FIELD(name) decltype(&::name) name;
    NUV_ZIP_FUNCTIONS(NUV_ZIP_FIELD)
#undef NUV_ZIP_FIELD
  } zip{};
  bool found = true;
#define NUV_ZIP_RESOLVE(name)                                         \
  zip.name = reinterpret_cast<decltype(&::name)>(ZipFunction(#name)); \
  found = found && zip.name;
  NUV_ZIP_FUNCTIONS(NUV_ZIP_RESOLVE)
#undef NUV_ZIP_RESOLVE
#undef NUV_ZIP_FUNCTIONS
  if (!found) {
    why = "libzip (libzip.so.4) could not be loaded";
    return "";
  }
  zip_error_t error;
  zip.zip_error_init(&error);
  zip_source_t* memory = zip.zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = memory ? zip.zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
  if (!archive) {
    why = zip.zip_error_strerror(&error);
    zip.zip_error_fini(&error);
    if (memory) zip.zip_source_free(memory);
    return "";
  }
  zip.zip_error_fini(&error);
  zip.zip_source_keep(memory);
  bool added = true;
  for (const ZipEntry& entry : entries) {
    zip_source_t* source = zip.zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index = source ? zip.zip_file_add(archive, entry.name, source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip.zip_source_free(source);
      added = false;
      break;
    }
    if (entry.store) zip.zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (!added || zip.zip_close(archive) != 0) {
    why = zip.zip_strerror(archive);
    zip.zip_discard(archive);
    zip.zip_source_free(memory);
    return "";
  }
  std::string bytes;
  if (zip.zip_source_open(memory) == 0) {
    zip.zip_source_seek(memory, 0, SEEK_END);
    const zip_int64_t size = zip.zip_source_tell(memory);
    zip.zip_source_seek(memory, 0, SEEK_SET);
    if (size > 0) {
      bytes.resize(static_cast<size_t>(size));
      if (zip.zip_source_read(memory, bytes.data(), static_cast<zip_uint64_t>(size)) != size) bytes.clear();
    }
    zip.zip_source_close(memory);
  }
  zip.zip_source_free(memory);
  if (bytes.empty()) why = "the archive could not be read back from memory";
  return bytes;
}
