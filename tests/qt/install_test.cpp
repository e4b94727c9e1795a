// What `cmake --install` puts on a desktop, checked with the desktop's own tools: every file where it
// belongs and nothing else, the programs stripped, the menu entry by desktop-file-validate, the MIME
// type by update-mime-database and Qt's reading of the database it makes, the icons at their sizes,
// the man pages by groff, the guide and the examples as they are in the sources.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QMimeDatabase>
#include <QXmlStreamReader>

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
    "share/applications/nuv.desktop",
    "share/mime/packages/nuv.xml",
    "share/icons/hicolor/16x16/apps/nuv.png",
    "share/icons/hicolor/22x22/apps/nuv.png",
    "share/icons/hicolor/24x24/apps/nuv.png",
    "share/icons/hicolor/32x32/apps/nuv.png",
    "share/icons/hicolor/48x48/apps/nuv.png",
    "share/icons/hicolor/64x64/apps/nuv.png",
    "share/icons/hicolor/128x128/apps/nuv.png",
    "share/icons/hicolor/256x256/apps/nuv.png",
    "share/icons/hicolor/scalable/apps/nuv.svg",
    "share/man/man1/nuv.1",
    "share/man/man1/nuv-cli.1",
    "share/doc/nuv/README.md",
    "share/doc/nuv/examples/README.md",
    "share/doc/nuv/examples/aksak-hicaz.nta",
    "share/doc/nuv/examples/aksak-semai-nihavend.nta",
    "share/doc/nuv/examples/duyek-huseyni.nta",
    "share/doc/nuv/examples/sofyan-rast.nta",
    "share/doc/nuv/examples/sofyan-semai.nta",
    "share/doc/nuv/examples/yuruk-semai-ussak.nta",
};

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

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

// The programs; with a statically linked nuv-cli, its twin among the helper programs too.
std::vector<std::string> Programs() {
  std::vector<std::string> programs = {"bin/nuv", "bin/nuv-cli"};
#ifdef NUV_CLI_HELPER_DIR
  programs.push_back(NUV_CLI_HELPER_DIR "/nuv-cli-dynamic");
#endif
  return programs;
}

TEST_F(Install, PutsEveryFileWhereItBelongsAndNothingElse) {
  std::set<std::string> expected;
  for (const std::string& file : kInstalled) expected.insert("usr/" + file);
  for (const std::string& program : Programs()) expected.insert("usr/" + program);
  ASSERT_EQ(FilesBelow(s_dest->Path()), expected);
  for (const std::string& program : Programs()) {
    struct stat info = {};
    ASSERT_EQ(stat((Usr() + "/" + program).c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXOTH) << program << " is not executable";
    // Stripped: no symbol table and no debugging sections, which the build's own copy has.
    const Ran sections = RunShell("readelf -S -W '" + Usr() + "/" + program + "'");
    ASSERT_EQ(sections.status, 0) << sections.output;
    EXPECT_EQ(sections.output.find(".symtab"), std::string::npos) << program;
    EXPECT_EQ(sections.output.find(".debug_"), std::string::npos) << program;
  }
  for (const std::string doc : {"README.md", "examples/README.md", "examples/aksak-hicaz.nta"})
    EXPECT_EQ(ReadFileBytes(Usr() + "/share/doc/nuv/" + doc), ReadFileBytes(NUV_SOURCE_DIR "/" + doc)) << doc;
  // The installed nuv-cli is the built one, and runs on its own.
  const Ran ran = RunShell("'" + Usr() + "/bin/nuv-cli' info '" NUV_SOURCE_DIR "/examples/sofyan-semai.nta'");
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_NE(ran.output.find("Ölçü rakamı: 4/4"), std::string::npos) << ran.output;
#ifdef NUV_CLI_HELPER_DIR
  // And hands an .mxl score to the twin it finds where the install put it.
  const Ran mxl = RunShell("'" + Usr() + "/bin/nuv-cli' info '" NUV_SOURCE_DIR "/tests/data/import/rhythm.mxl'");
  EXPECT_EQ(mxl.status, 3) << mxl.output;  // read, with what was approximated told
  EXPECT_NE(mxl.output.find("Ölçü rakamı: "), std::string::npos) << mxl.output;
#endif
}

TEST_F(Install, MenuEntryIsValidAndOpensNoteFilesWithTheProgram) {
  const std::string entry = Usr() + "/share/applications/nuv.desktop";
  const Ran ran = RunShell("desktop-file-validate '" + entry + "'");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.output, "");
  const std::string text = ReadFileBytes(entry);
  // The program as installed, the icon by its file name, the types the MIME file defines.
  for (const char* line : {"\nExec=nuv %f\n", "\nIcon=nuv\n",
                           "\nMimeType=text/x-nuv-nta;application/vnd.recordare.musicxml+xml;"
                           "application/vnd.recordare.musicxml;\n",
                           "\nTerminal=false\n"})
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

// The scores the program opens get their registered types where the system's database lacks them: by
// extension (Qt's reading), and a MusicXML score named .xml by its root element for the desktops that
// read the database's XML namespaces (Qt does not: such a file stays XML there).
TEST_F(Install, ScoresGetTheirMimeTypes) {
  const std::string mime = Usr() + "/share/mime";
  const Ran ran = RunShell("update-mime-database '" + mime + "'");
  ASSERT_EQ(ran.status, 0) << ran.output;
  setenv("XDG_DATA_DIRS", (Usr() + "/share:/usr/share").c_str(), 1);
  const QMimeDatabase database;
  const struct {
    const char* file;
    const char* type;
  } kCases[] = {
      {"rhythm.musicxml", "application/vnd.recordare.musicxml+xml"},
      {"rhythm.mxl", "application/vnd.recordare.musicxml"},
      {"timewise.xml", "application/xml"},
  };
  for (const auto& c : kCases) {
    const QMimeType type = database.mimeTypeForFile(QStringLiteral(NUV_SOURCE_DIR "/tests/data/import/") + c.file);
    EXPECT_EQ(type.name().toStdString(), c.type) << c.file;
  }
  EXPECT_TRUE(database.mimeTypeForName(QStringLiteral("application/vnd.recordare.musicxml+xml"))
                  .inherits(QStringLiteral("application/xml")));
  const std::string roots = ReadFileBytes(mime + "/XMLnamespaces");
  for (const char* root : {" score-partwise application/vnd.recordare.musicxml+xml\n",
                           " score-timewise application/vnd.recordare.musicxml+xml\n"})
    EXPECT_NE(roots.find(root), std::string::npos) << root;
}

// Each size drawn for itself: the kudüm pair fills a good part of the square and leaves its corners
// clear, and the small sizes are no scaled copy of a large one. The scalable icon is an SVG
// document of the same square.
TEST_F(Install, IconsComeAtEverySizeOfTheThemeAndScalable) {
  const auto path = [](int size) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    return QString::fromStdString(Usr() + "/share/icons/hicolor/" + name + "/apps/nuv.png");
  };
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const QImage png(path(size));
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.width(), size);
    ASSERT_EQ(png.height(), size);
    EXPECT_TRUE(png.hasAlphaChannel());
    int opaque = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) opaque += qAlpha(png.pixel(x, y)) > 128;
    EXPECT_GT(opaque, size * size / 3) << "too little drawn";
    EXPECT_LT(opaque, size * size * 3 / 4) << "too much drawn";
    EXPECT_EQ(qAlpha(png.pixel(size - 1, 0)), 0) << "the top right corner is not clear";
    EXPECT_EQ(qAlpha(png.pixel(0, size - 1)), 0) << "the bottom left corner is not clear";
  }
  // The 16-pixel drawing is not the 256-pixel one made smaller.
  const QImage small(path(16));
  const QImage scaled =
      QImage(path(256)).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(small.format());
  int differ = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) differ += std::abs(qAlpha(small.pixel(x, y)) - qAlpha(scaled.pixel(x, y))) > 64;
  EXPECT_GT(differ, 8);

  const std::string svg = ReadFileBytes(Usr() + "/share/icons/hicolor/scalable/apps/nuv.svg");
  QXmlStreamReader xml(QByteArray::fromStdString(svg));
  ASSERT_TRUE(xml.readNextStartElement());
  EXPECT_EQ(xml.name().toString().toStdString(), "svg");
  EXPECT_EQ(xml.namespaceUri().toString().toStdString(), "http://www.w3.org/2000/svg");
  EXPECT_EQ(xml.attributes().value("viewBox").toString().toStdString(), "0 0 256 256");
  int shapes = 0;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name().toString() != "title") ++shapes;
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(shapes, 10);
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
    for (const char* word :
         {"NUV_SOUNDFONT", "NUV_GAIN", "EXIT STATUS", "Enter", "Esc", "/usr/share/doc/nuv/README.md"})
      EXPECT_NE(ran.output.find(word), std::string::npos) << word;
  }
  // The exit statuses, as the programs give them.
  const std::string cli = RunShell("groff -man -Tutf8 -P-cbou '" + Usr() + "/share/man/man1/nuv-cli.1'").output;
  const size_t statuses = cli.find("EXIT STATUS");
  ASSERT_NE(statuses, std::string::npos);
  for (const char* status : {"\n       0 ", "\n       1 ", "\n       2 ", "\n       3 "})
    EXPECT_NE(cli.find(status, statuses), std::string::npos) << status;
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
