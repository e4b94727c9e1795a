// The program: the main dialog in a real window. `nuv FILE.nta` opens with that file already read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>

#include "QtWindowSystem.h"
#include "platform/ExitSignals.h"
#include "platform/Template.h"
#include "platform/WinApp.h"
#include "res/Resource.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::puts("usage: nuv [FILE.nta]   (FILE - reads the note file from standard input)");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("nuv %s\n", DottedVersion(ResourceVersionInfo().productVersion).c_str());
    return 0;
  }
  // Without a display Qt would end the program with an abort; one line says it instead.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
    std::fputs("nuv: no display (DISPLAY and WAYLAND_DISPLAY are unset); nuv-cli plays without one\n", stderr);
    return 1;
  }
  InstallExitSignals();
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  // What the desktop shows of the program, from its version information.
  const VersionInfo& version = ResourceVersionInfo();
  QApplication::setApplicationName(QString::fromUtf8(version.internalName.data(), version.internalName.size()));
  QApplication::setApplicationVersion(QString::fromUtf8(version.productVersion.data(), version.productVersion.size()));
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && std::strcmp(argv[1], "-") != 0)) {
    std::fputs("usage: nuv [FILE.nta]\n", stderr);
    return 2;
  }
  QtWindowSystem windowSystem;
  QApplication::setWindowIcon(windowSystem.Icon(LoadResourceIcon(IDR_MAINFRAME)));
  // As if the user pressed "&Oku" and chose the file: the read command stays the one way in.
  if (argc == 2) windowSystem.PressAtStart(IDC_READ, argv[1]);

  AfxGetApp()->InitInstance();
  return 0;
}
