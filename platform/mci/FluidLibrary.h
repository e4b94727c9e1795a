// libfluidsynth, opened at run time by the sequencer at its first sound. This file alone calls
// dlopen, so that a statically linked nuv-cli, which makes no sound, can leave it out.
#pragma once

#include <string>

// The library of this name, or nullptr with the loader's reason in `why`.
void* OpenFluidLibrary(const char* name, std::string& why);
// The library's function of this name, or nullptr.
void* FluidFunction(void* library, const char* name);
void CloseFluidLibrary(void* library);
