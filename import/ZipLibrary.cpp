// libzip opened with dlopen at the first .mxl score; see ZipLibrary.h.
#include "import/ZipLibrary.h"

#include <dlfcn.h>

void* ZipFunction(const char* name) {
  static void* const library = dlopen("libzip.so.4", RTLD_LAZY | RTLD_LOCAL);
  return library ? dlsym(library, name) : nullptr;
}
