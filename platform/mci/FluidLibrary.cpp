// libfluidsynth opened with dlopen for the sequencer; see FluidLibrary.h.
#include "FluidLibrary.h"

#include <dlfcn.h>

void* OpenFluidLibrary(const char* name, std::string& why) {
  // Lazy binding: of the library's many functions and its dozens of dependencies only a few are
  // ever called, so binding them all at the first press only delays the sound.
  void* library = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    why = error ? error : "";
  }
  return library;
}

void* FluidFunction(void* library, const char* name) { return dlsym(library, name); }

void CloseFluidLibrary(void* library) { dlclose(library); }
