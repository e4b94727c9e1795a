// The program's start on Qt: a runtime folder fit for Qt whatever the environment gives (none, one
// that others may read, another user's, a file), and a start of the main dialog without a word
// from Qt.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "app/Nuv.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"
#include "support/Midi.h"
#include "support/NuvTest.h"

namespace {

// What Qt says while one lives.
class QtMessages {
 public:
  QtMessages() : m_previous(qInstallMessageHandler(Take)) { s_said.clear(); }
  ~QtMessages() { qInstallMessageHandler(m_previous); }
  QtMessages(const QtMessages&) = delete;
  QtMessages& operator=(const QtMessages&) = delete;
  std::string Said() const { return s_said.join(QLatin1Char('\n')).toStdString(); }

 private:
  static void Take(QtMsgType, const QMessageLogContext&, const QString& message) { s_said << message; }
  static inline QStringList s_said;
  QtMessageHandler m_previous;
};

struct Folder {
  bool directory;
  uid_t owner;
  mode_t mode;
};

Folder FolderAt(const std::string& path) {
  struct stat info = {};
  if (lstat(path.c_str(), &info) != 0) return {false, 0, 0};
  return {S_ISDIR(info.st_mode), info.st_uid, info.st_mode & 07777};
}

// A folder made with `mode`, and given to `owner` unless that is -1; "" when it cannot be.
std::string MakeFolder(const std::string& path, mode_t mode, uid_t owner = static_cast<uid_t>(-1)) {
  if (mkdir(path.c_str(), 0700) != 0 || chmod(path.c_str(), mode) != 0) return "";
  if (owner != static_cast<uid_t>(-1) && chown(path.c_str(), owner, owner) != 0) return "";
  return path;
}

constexpr uid_t kNobody = 65534;

std::string UserName() {
  const passwd* user = getpwuid(geteuid());
  return user ? user->pw_name : std::to_string(geteuid());
}

enum class Given { Unset, Empty, Own, NotThere, OthersMayRead, File, AnotherUsers };

struct RuntimeCase {
  const char* name;
  Given given;      // XDG_RUNTIME_DIR as the start finds it
  bool usualTaken;  // the usual runtime folder in the temporary folder is another user's
  bool kept;        // the given folder stays the runtime folder
};

TEST(QtStart, TheRuntimeFolderIsMadeFitForQt) {
  const RuntimeCase cases[] = {
      {"unset", Given::Unset, false, false},
      {"empty", Given::Empty, false, false},
      {"the user's own", Given::Own, false, true},
      {"not there yet", Given::NotThere, false, true},
      {"others may read it", Given::OthersMayRead, false, false},
      {"a file", Given::File, false, false},
      {"another user's", Given::AnotherUsers, false, false},
      {"unset, and the usual one another user's", Given::Unset, true, false},
  };
  for (const RuntimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, temporary;
    std::string given;
    bool made = true;
    switch (c.given) {
      case Given::Unset: break;
      case Given::Empty: break;
      case Given::Own: made = !(given = MakeFolder(dir.Path() + "/own", 0700)).empty(); break;
      case Given::NotThere: given = dir.Path() + "/new"; break;
      case Given::OthersMayRead: made = !(given = MakeFolder(dir.Path() + "/open", 0755)).empty(); break;
      case Given::File: given = dir.Write("file", ""); break;
      case Given::AnotherUsers: made = !(given = MakeFolder(dir.Path() + "/theirs", 0700, kNobody)).empty(); break;
    }
    const std::string usual = temporary.Path() + "/runtime-" + UserName();
    if (c.usualTaken) made = !MakeFolder(usual, 0700, kNobody).empty();
    if (!made) {
      std::printf("skipped \"%s\": it takes root to make\n", c.name);
      continue;
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.given == Given::Unset ? nullptr : given.c_str());
    ScopedEnv tmp("TMPDIR", temporary.Path().c_str());

    ASSERT_TRUE(PrepareRuntimeFolder());
    const std::string now = std::getenv("XDG_RUNTIME_DIR");
    if (c.kept)
      EXPECT_EQ(now, given);
    else if (c.usualTaken)
      EXPECT_EQ(now.rfind(temporary.Path() + "/nuv-runtime-", 0), 0u) << now;
    else
      EXPECT_EQ(now, usual) << "the folder Qt would fall back on";
    const Folder folder = FolderAt(now);
    EXPECT_TRUE(folder.directory);
    EXPECT_EQ(folder.owner, geteuid());
    EXPECT_EQ(folder.mode, 0700u);
    {
      const QtMessages messages;
      EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString(), now);
      EXPECT_EQ(messages.Said(), "");
    }
    // The next start finds the same folder fit.
    ASSERT_TRUE(PrepareRuntimeFolder());
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), now);
  }
}

TEST(QtStart, TheMainDialogComesUpAndGoesWithoutAWordFromQt) {
  const QtMessages messages;
  {
    QtWindowSystem windows;
    QtStartup startup(windows);
    TempDir dir;
    startup.PressAtStart(IDC_READ, dir.Write("semai.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|")));
    bool read = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = static_cast<CNuvDlg*>(AfxGetApp()->m_pMainWnd);
      ASSERT_NE(dlg, nullptr);
      QWidget* dialog = QtWindowSystem::Widget(dlg->m_hWnd);
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, 2000));
      read = QTest::qWaitFor([dlg] { return dlg->m_fileLoaded != 0; }, 2000);
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(AfxGetApp()->InitInstance(), FALSE);
    EXPECT_TRUE(read);
  }
  EXPECT_EQ(messages.Said(), "");
}

}  // namespace
