// The statically linked nuv-cli's stand-ins for the two files that open shared libraries
// (import/ZipLibrary.cpp, platform/mci/FluidLibrary.cpp). Linked into the program itself, they are
// found before the libraries' archives are searched, so those files never come in, and with them
// no dlopen: the front hands every command that would need one to its twin (cli/HandOver.h), so
// these are reached only if that rule misses a case, and then fail as a missing library does.
#include <string>

#include "cli/HandOver.h"
#include "import/ZipLibrary.h"
#include "platform/mci/FluidLibrary.h"

void* ZipFunction(const char*) { return nullptr; }

void* OpenFluidLibrary(const char*, std::string& why) {
  why = std::string("this statically linked nuv-cli opens no libraries; ") + kTwinName + " does";
  return nullptr;
}

void* FluidFunction(void*, const char*) { return nullptr; }

void CloseFluidLibrary(void*) {}
