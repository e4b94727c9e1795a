// The program: the main dialog in a real window. `nuv FILE.nta` opens with that file already read;
// `--usul1 USUL` and `--usul2 USUL` choose an usul in the lists then, by its text as they show it.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLocale>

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
  const char* file = nullptr;
  std::vector<std::pair<int, std::string>> choices;
  bool usage = false;
  for (int i = 1; i < argc && !usage; ++i) {
    std::string argument = argv[i];
    const size_t equals = argument.find('=');
    std::string value;
    const bool inlineValue = argument.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inlineValue) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    }
    if (argument == "--usul1" || argument == "--usul2") {
      if (!inlineValue && i + 1 >= argc) usage = true;
      else choices.emplace_back(argument == "--usul1" ? IDC_USUL1 : IDC_USUL2, inlineValue ? value : argv[++i]);
    } else if (argument[0] == '-' || file) {
      usage = true;
    } else {
      file = argv[i];
    }
  }
  if (usage || (!file && !choices.empty())) {
    std::fputs("usage: nuv [--usul1 USUL] [--usul2 USUL] [FILE.nta]\n", stderr);
    return 2;
  }
  QtWindowSystem windowSystem;
  QtSettings settings;  // ~/.config/Nuv/
  windowSystem.UseQtTranslation(QLocale::system());
  QApplication::setWindowIcon(windowSystem.Icon(LoadResourceIcon(IDR_MAINFRAME)));
  // As if the user pressed "&Oku" and chose the file, then the usuls: the read command stays the one
  // way in.
  if (file) windowSystem.PressAtStart(IDC_READ, file);
  for (auto& [list, entry] : choices) windowSystem.ChooseAtStart(list, std::move(entry));

  AfxGetApp()->InitInstance();
  return 0;
}
