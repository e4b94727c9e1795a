// LilyPond's input and output as temporary files beside each other, the .mxl archive, the title
// and the whole-or-nothing write shared by the window's commands and nuv-cli.
#include "ScoreExport.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/NoteSettings.h"
#include "engrave/LilypondText.h"
#include "engrave/MusicXmlText.h"
#include "import/ZipWriter.h"
#include "platform/os/ExitSignals.h"
#include "platform/os/SafeOutput.h"
#include "platform/os/TempFile.h"
#include "score/CodePage.h"
#include "score/UsulIdentifier.h"

namespace {

// "nuv-XXXXXX.ly" and the page beside it, which a signal removes as well; removed when done.
class LilypondFiles {
 public:
  explicit LilypondFiles(std::string_view kind) {
    if (FILE* file = CreateTempFile(m_ly, ".ly")) {
      std::fclose(file);
      const std::string ly = m_ly;
      m_base = ly.substr(0, ly.size() - 3);
      m_page = m_base + std::string(kind);
      RemoveOnExit(m_page.c_str());
    }
  }
  ~LilypondFiles() {
    if (m_base.empty()) return;
    RemoveTempFile(m_ly);
    std::remove(m_page.c_str());
    ForgetOnExit(m_page.c_str());
  }
  LilypondFiles(const LilypondFiles&) = delete;
  LilypondFiles& operator=(const LilypondFiles&) = delete;

  bool Made() const { return !m_base.empty(); }
  std::string Ly() const { return m_ly; }
  const std::string& Base() const { return m_base; }  // LilyPond's -o: it adds the extension
  const std::string& Page() const { return m_page; }
  std::string Folder() const { return m_base.substr(0, m_base.rfind('/') + 1); }

 private:
  char m_ly[kTempPathSize] = "";
  std::string m_base, m_page;
};

std::string_view Extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

bool ReadWhole(const std::string& path, std::string& bytes, int& error) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    error = errno;
    return false;
  }
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
  error = std::ferror(in) ? EIO : 0;
  std::fclose(in);
  return error == 0;
}

EngravedPage EngravePage(std::string lyText, std::string_view kind, int limitSeconds, const std::atomic<bool>* stop,
                         int pngResolution) {
  EngravedPage page;
  if (kind != ".pdf") lyText += "\\paper { page-breaking = #ly:one-page-breaking }\n";
  const LilypondFiles files(kind);
  if (!files.Made()) {
    page.madeFiles = false;
    page.error = errno ? errno : EIO;
    return page;
  }
  if ((page.error = WriteWholeFile(files.Ly(), lyText)) != 0) {
    page.madeFiles = false;
    return page;
  }
  std::vector<std::string> arguments = {"--loglevel=WARNING", "-o", files.Base()};
  if (kind == ".pdf") arguments.emplace_back("--pdf");
  if (kind == ".svg") arguments.emplace_back("--svg");
  // A picture has no links to follow: without them LilyPond takes a fifth less time over a long piece.
  if (kind == ".png")
    arguments.insert(arguments.end(),
                     {"--png", "-dno-point-and-click", "-dresolution=" + std::to_string(pngResolution)});
  arguments.push_back(files.Ly());
  page.run = RunLilypond(arguments, files.Folder(), limitSeconds, stop);
  if (page.run.Succeeded()) ReadWhole(files.Page(), page.bytes, page.error);
  return page;
}

bool EndsWithFolded(std::string_view path, std::string_view extension) {
  const std::string_view own = Extension(path);
  if (own.size() != extension.size()) return false;
  for (size_t i = 0; i < own.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(own[i])) != extension[i]) return false;
  return true;
}

std::string_view PageKindOf(std::string_view path) {
  static constexpr std::string_view kKinds[] = {".pdf", ".svg", ".png", ".ly"};
  for (const std::string_view kind : kKinds)
    if (EndsWithFolded(path, kind)) return kind;
  return {};
}

std::string MxlBytes(const std::string& score, std::string& why) {
  const std::string container = MxlContainer("score.musicxml");
  const ZipEntry entries[] = {
      {"mimetype", kMxlMimeType, true}, {"META-INF/container.xml", container, false}, {"score.musicxml", score, false}};
  return ZipBytes(entries, why);
}

std::string PieceTitle(std::string_view name) {
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (name == "-") return "";
  return Utf8Letters(name) ? std::string(name) : Utf8OfCp1254(name);
}

void TakePieceSettings(const NoteFile& note, EngraveSettings& settings) {
  const auto shown = [](const std::optional<std::string>& text) { return text ? TrailerTextShown(*text) : ""; };
  settings.composer = shown(note.trailer.composer);
  settings.makam = shown(note.trailer.makam);
  settings.form = shown(note.trailer.form);
  const std::optional<TrailerMeter> meter2 = SecondMeter(note);
  settings.meter2Den = meter2 ? meter2->den : 0;
}

int WriteWholeFile(const std::string& path, std::string_view bytes) {
  SafeOutput out;
  if (!out.Begin(path) || !out.Write(bytes.data(), bytes.size()) || !out.Commit())
    return out.Error() ? out.Error() : EIO;
  return 0;
}
