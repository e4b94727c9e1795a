// What `cmake --install` puts on a desktop, checked with the desktop's own tools: every file where it
// belongs and nothing else, the menu entry by desktop-file-validate, the MIME type by
// update-mime-database and Qt's reading of the database it makes, the icons against the icon tables,
// the man pages by groff.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <QImage>
#include <QMimeDatabase>

#include "platform/Template.h"
#include "res/Resource.h"
#include "support/NuvTest.h"

namespace {

struct Ran {
  int status;
  std::string output;  // stdout and stderr together
};

Ran RunShell(const std::string& command) {
  TempDir dir;
  const std::string output = dir.Path() + "/output";
  const int raw = std::system((command + " >'" + output + "' 2>&1").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(output)};
}

// Every file below `root`, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(std::filesystem::relative(entry.path(), root).string());
  return files;
}

const std::set<std::string> kInstalled = {
    "bin/nuv",
    "bin/nuv-cli",
    "share/applications/nuv.desktop",
    "share/mime/packages/nuv.xml",
    "share/icons/hicolor/16x16/apps/nuv.png",
    "share/icons/hicolor/32x32/apps/nuv.png",
    "share/man/man1/nuv.1",
    "share/man/man1/nuv-cli.1",
};

// Installed into a temporary DESTDIR under the prefix /usr, as a package is made.
class Install : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dest = new TempDir;
    const Ran ran = RunShell("DESTDIR='" + s_dest->Path() + "' cmake --install '" NUV_BINARY_DIR "' --prefix /usr");
    ASSERT_EQ(ran.status, 0) << ran.output;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(s_dest->Path());
    delete s_dest;
  }
  static std::string Usr() { return s_dest->Path() + "/usr"; }

  static TempDir* s_dest;
};

TempDir* Install::s_dest = nullptr;

TEST_F(Install, PutsEveryFileWhereItBelongsAndNothingElse) {
  std::set<std::string> expected;
  for (const std::string& file : kInstalled) expected.insert("usr/" + file);
  ASSERT_EQ(FilesBelow(s_dest->Path()), expected);
  for (const char* program : {"bin/nuv", "bin/nuv-cli"}) {
    struct stat info = {};
    ASSERT_EQ(stat((Usr() + "/" + program).c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXOTH) << program << " is not executable";
  }
  // The installed nuv-cli is the built one, and runs on its own.
  const Ran ran = RunShell("'" + Usr() + "/bin/nuv-cli' info '" NUV_SOURCE_DIR "/examples/sofyan-semai.nta'");
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_NE(ran.output.find("Time signature: 4/4"), std::string::npos) << ran.output;
}

TEST_F(Install, MenuEntryIsValidAndOpensNoteFilesWithTheProgram) {
  const std::string entry = Usr() + "/share/applications/nuv.desktop";
  const Ran ran = RunShell("desktop-file-validate '" + entry + "'");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.output, "");
  const std::string text = ReadFileBytes(entry);
  // The program as installed, the icon by its file name, the type the MIME file defines.
  for (const char* line : {"\nExec=nuv %f\n", "\nIcon=nuv\n", "\nMimeType=text/x-nuv-nta;\n", "\nTerminal=false\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(Install, NoteFilesGetTheirMimeType) {
  const std::string mime = Usr() + "/share/mime";
  const Ran ran = RunShell("update-mime-database '" + mime + "'");
  ASSERT_EQ(ran.status, 0) << ran.output;
  EXPECT_NE(ReadFileBytes(mime + "/globs2").find(":text/x-nuv-nta:*.nta\n"), std::string::npos);
  EXPECT_NE(ReadFileBytes(mime + "/text/x-nuv-nta.xml").find("<comment>Nuv note file</comment>"), std::string::npos);
  // Qt reads the database it made, with the system's own after it, as a desktop does.
  setenv("XDG_DATA_DIRS", (Usr() + "/share:/usr/share").c_str(), 1);
  const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(QStringLiteral(NUV_SOURCE_DIR "/examples/aksak-hicaz.nta"));
  EXPECT_EQ(type.name().toStdString(), "text/x-nuv-nta");
  EXPECT_TRUE(type.inherits(QStringLiteral("text/plain")));
  EXPECT_EQ(type.comment().toStdString(), "Nuv note file");
  EXPECT_EQ(database.mimeTypeForFile(QStringLiteral("piece.NTA"), QMimeDatabase::MatchExtension).name().toStdString(),
            "text/x-nuv-nta")
      << "globs match whatever the case";
}

TEST_F(Install, IconsAreTheProgramsIcon) {
  HICON icon = LoadResourceIcon(IDR_MAINFRAME);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->images.size(), 2u);
  for (const IconImage& image : icon->images) {
    const std::string size = std::to_string(image.size);
    SCOPED_TRACE(size);
    const QImage png(QString::fromStdString(Usr() + "/share/icons/hicolor/" + size + "x" + size + "/apps/nuv.png"));
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.width(), image.size);
    ASSERT_EQ(png.height(), image.size);
    int opaque = 0;
    for (int y = 0; y < image.size; ++y)
      for (int x = 0; x < image.size; ++x) {
        const DWORD want = IconPixel(*icon, image, x, y);
        const QRgb got = png.pixel(x, y);
        if (want == 0) {
          EXPECT_EQ(qAlpha(got), 0) << x << "," << y;
        } else {
          ++opaque;
          EXPECT_EQ(static_cast<DWORD>(got), want) << x << "," << y;
        }
      }
    EXPECT_GT(opaque, image.size * image.size / 4);
  }
}

TEST_F(Install, ManPagesFormatWithoutWarnings) {
  for (const char* page : {"nuv", "nuv-cli"}) {
    SCOPED_TRACE(page);
    const std::string path = Usr() + "/share/man/man1/" + page + ".1";
    Ran ran = RunShell("groff -man -Tutf8 -ww -z '" + path + "'");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.output, "");
    ran = RunShell("groff -man -Tutf8 -P-cbou '" + path + "'");
    EXPECT_NE(ran.output.find(std::string(page) + " - "), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("NUV_SOUNDFONT"), std::string::npos);
  }
}

// Installed for real, under a prefix of its own, the install tells the desktop's databases.
TEST(InstallForReal, UpdatesTheMimeAndDesktopDatabases) {
  TempDir prefix;
  const Ran ran = RunShell("env -u DESTDIR cmake --install '" NUV_BINARY_DIR "' --prefix '" + prefix.Path() + "'");
  ASSERT_EQ(ran.status, 0) << ran.output;
  EXPECT_NE(ReadFileBytes(prefix.Path() + "/share/mime/globs2").find(":text/x-nuv-nta:*.nta\n"), std::string::npos);
  EXPECT_NE(ReadFileBytes(prefix.Path() + "/share/applications/mimeinfo.cache").find("text/x-nuv-nta=nuv.desktop"),
            std::string::npos);
  const std::set<std::string> files = FilesBelow(prefix.Path());
  for (const std::string& file : kInstalled) EXPECT_EQ(files.count(file), 1u) << file;
  std::filesystem::remove_all(prefix.Path());
}

}  // namespace
