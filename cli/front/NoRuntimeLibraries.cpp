// The statically linked nuv-cli's stand-ins for the two files that open shared libraries
// (import/ZipLibrary.cpp, platform/mci/FluidLibrary.cpp) and for the MusicXML reader
// (import/MusicXmlReader.cpp, with pugixml). Linked into the program itself, they are found before
// the libraries' archives are searched, so those files never come in, and with them no dlopen and no
// XML parser: the front hands every command that would need them to its twin (cli/HandOver.h), so
// these are reached only if that rule misses a case, and then fail as a missing library does.
#include <string>
#include <string_view>

#include "cli/HandOver.h"
#include "import/MusicXmlReader.h"
#include "import/ZipLibrary.h"
#include "platform/mci/FluidLibrary.h"

void* ZipFunction(const char*) { return nullptr; }

void* OpenFluidLibrary(const char*, std::string& why) {
  why = std::string("this statically linked nuv-cli opens no libraries; ") + kTwinName + " does";
  return nullptr;
}

void* FluidFunction(void*, const char*) { return nullptr; }

void CloseFluidLibrary(void*) {}

namespace {

ImportError NoMusicXml() { return {.fault = ImportFault::ReaderMissing, .detail = kTwinName}; }

}  // namespace

// The reader's own signature, which takes the bytes to keep.
ImportError ReadMusicXml(std::string, ScorePiece&, int) {  // NOLINT(performance-unnecessary-value-param)
  return NoMusicXml();
}

ImportError ReadMxl(std::string_view, ScorePiece&, int) { return NoMusicXml(); }
