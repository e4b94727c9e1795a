// The program: the main dialog in a real window. `nuv FILE.nta` opens with that file already read.
#include <cstdio>

#include <QApplication>

#include "QtSettings.h"
#include "QtWindowSystem.h"
#include "platform/Template.h"
#include "platform/WinApp.h"
#include "res/Resource.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  // What the desktop shows of the program, from its version information.
  const VersionInfo& version = ResourceVersionInfo();
  QApplication::setApplicationName(QString::fromUtf8(version.internalName.data(), version.internalName.size()));
  QApplication::setApplicationVersion(QString::fromUtf8(version.productVersion.data(), version.productVersion.size()));
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fputs("usage: nuv [FILE.nta]\n", stderr);
    return 2;
  }
  QtWindowSystem windowSystem;
  QtSettings settings;  // ~/.config/Nuv/
  QApplication::setWindowIcon(windowSystem.Icon(LoadResourceIcon(IDR_MAINFRAME)));
  // As if the user pressed "&Oku" and chose the file: the read command stays the one way in.
  if (argc == 2) windowSystem.PressAtStart(IDC_READ, argv[1]);

  AfxGetApp()->InitInstance();
  return 0;
}
