// The stand-in for the user at the start and in tests: the button pressed, the lists chosen in and the
// file dialogs answered, all through the widgets and the window model as the user's own acts go.
#include "QtStartup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <QPushButton>
#include <QTimer>

#include "platform/Window.h"

namespace {

// A folder of this user's alone, as the runtime folder must be: made so when it is not there.
bool OwnPrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return chmod(path.c_str(), 0700) == 0;  // whatever the umask
  struct stat info = {};
  if (errno != EEXIST || lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

}  // namespace

bool PrepareRuntimeFolder() {
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  if (given && *given && OwnPrivateFolder(given)) return true;
  const char* temporary = std::getenv("TMPDIR");
  std::string folder = temporary && *temporary ? temporary : "/tmp";
  const passwd* user = getpwuid(geteuid());
  folder += "/runtime-" + (user ? std::string(user->pw_name) : std::to_string(geteuid()));
  if (!OwnPrivateFolder(folder)) {
    // Taken by someone else: a fresh one.
    folder.resize(folder.find_last_of('/') + 1);
    folder += "nuv-runtime-XXXXXX";
    if (!mkdtemp(folder.data())) return false;
  }
  return setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) == 0;
}

QtStartup::QtStartup(QtWindowSystem& windowSystem) : m_windowSystem(windowSystem) { m_windowSystem.SetStandIn(this); }

QtStartup::~QtStartup() { m_windowSystem.SetStandIn(nullptr); }

void QtStartup::PressAtStart(int controlId, std::string path) {
  m_startControl = controlId;
  m_startPath = std::move(path);
}

void QtStartup::ChooseAtStart(int controlId, std::string entry) { m_choices.emplace_back(controlId, std::move(entry)); }

void QtStartup::AnswerNextFileDialog(std::string path) { m_fileAnswers.push_back(std::move(path)); }

// Said at once, while the window is there to choose in by hand.
void QtStartup::NotFound(const std::string& entry) {
  std::fprintf(stderr, "nuv: no entry \"%s\" in the list to choose\n", entry.c_str());
  m_choicesNotFound.push_back(entry);
}

void QtStartup::FirstDialogShown(HWND window) {
  if (!m_startControl) return;
  QTimer::singleShot(0, QtWindowSystem::Widget(window), [this, window] {
    HWND button = window->Child(m_startControl);
    auto* pushButton = qobject_cast<QPushButton*>(QtWindowSystem::Widget(button));
    if (!pushButton) return;
    m_startAnswerPending = true;
    pushButton->click();
    m_startAnswerPending = false;  // withdrawn if the button opened no file dialog
    for (const auto& [listId, entry] : m_choices) {
      bool picked = false;
      if (HWND list = window->Child(listId)) {
        const auto found = std::find(list->entries.begin(), list->entries.end(), entry);
        picked = found != list->entries.end();
        if (picked) UserPicks(list, static_cast<int>(found - list->entries.begin()));
      }
      if (!picked) NotFound(entry);
    }
  });
}

bool QtStartup::AnswerFileDialog(FileDialogRequest& request) {
  if (!m_startAnswerPending && m_fileAnswers.empty()) return false;
  // The file named on the command line is read as named; an answer stands for a name typed.
  if (m_startAnswerPending) {
    m_startAnswerPending = false;
    request.chosenPath = m_startPath;
  } else {
    request.chosenPath = WithDefaultExtension(std::move(m_fileAnswers.front()), request.defaultExtension);
    m_fileAnswers.pop_front();
  }
  return true;
}
