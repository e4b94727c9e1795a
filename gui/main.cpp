// The program: the main dialog in a real window. `nuv FILE.nta` opens with that file already read;
// `--usul1 USUL` and `--usul2 USUL` choose an usul in the lists then, by its text as they show it.
// This is the main of build/nuv, in a folder of its own: it puts app/ and res/ on the Qt window system.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLocale>

#include "app/Nuv.h"
#include "app/ProgramLanguage.h"
#include "platform/Template.h"
#include "platform/os/ExitSignals.h"
#include "platform/qt/QtScoreView.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"
#include "res/Resource.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  CNuvApp app;  // and with it the program's resources, the version among them
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::puts("usage: nuv [--usul1 USUL] [--usul2 USUL] [FILE.nta | -]   (- reads the note file from standard input)");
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
  PrepareRuntimeFolder();                // when it cannot, Qt's own warning tells why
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
      if (!inlineValue && i + 1 >= argc)
        usage = true;
      else
        choices.emplace_back(argument == "--usul1" ? IDC_USUL1 : IDC_USUL2, inlineValue ? value : argv[++i]);
    } else if ((argument[0] == '-' && argument != "-") || file) {  // "-" is standard input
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
  QtSettings settings;    // ~/.config/Nuv/
  QtScoreView scoreView;  // the page of music beside the dialog, outliving it
  // The language again, now that the menu's choice can be read; Qt's own texts speak it too.
  const bool turkish = UseProgramLanguage() == Language::Turkish;
  windowSystem.UseQtTranslation(turkish ? QLocale(QLocale::Turkish, QLocale::Turkey) : QLocale(QLocale::English));
  QApplication::setWindowIcon(windowSystem.Icon(LoadResourceIcon(IDR_MAINFRAME)));
  // As if the user pressed "&Oku" and chose the file, then the usuls: the read command stays the one
  // way in.
  QtStartup startup(windowSystem);
  if (file) startup.PressAtStart(IDC_READ, file);
  for (auto& [list, entry] : choices) startup.ChooseAtStart(list, std::move(entry));

  app.InitInstance();
  return 0;
}
