// Opening a score of another format. The content is looked at before the reader its name asks for
// runs, so that a score that is not what its name says is told as such.
#include "import/ScoreImport.h"

#include <cstdio>

#include "import/MusicXmlReader.h"
#include "import/SymbTrReader.h"

namespace {

// Larger files are no scores this program can play, and are not read into memory.
constexpr long kMaxFileBytes = 64L << 20;

bool EndsWith(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// What the bytes look like: a zip archive, XML, a SymbTr table, or none of these.
ScoreFormat Looks(std::string_view bytes, bool& known) {
  known = true;
  if (bytes.starts_with("PK\x03\x04")) return ScoreFormat::Mxl;
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '<') return ScoreFormat::MusicXml;
  const std::string_view header = text.substr(0, text.find('\n'));
  if (header.find("Kod\t") != std::string_view::npos || header.find("\tKod") != std::string_view::npos)
    return ScoreFormat::SymbTr;
  known = false;
  return ScoreFormat::NoteFile;
}

const char* NameOf(ScoreFormat format) {
  switch (format) {
    case ScoreFormat::MusicXml:
      return "MusicXML";
    case ScoreFormat::Mxl:
      return "MXL (sikistirilmis MusicXML)";
    case ScoreFormat::SymbTr:
      return "SymbTr";
    case ScoreFormat::NoteFile:
      break;
  }
  return "Nota";
}

}  // namespace

ScoreFormat FormatOfPath(std::string_view path) {
  if (EndsWith(path, ".musicxml") || EndsWith(path, ".xml")) return ScoreFormat::MusicXml;
  if (EndsWith(path, ".mxl")) return ScoreFormat::Mxl;
  if (EndsWith(path, ".txt")) return ScoreFormat::SymbTr;
  return ScoreFormat::NoteFile;
}

ImportResult ImportScoreBytes(std::string bytes, ScoreFormat format, int part) {
  ImportResult result;
  bool known = false;
  const ScoreFormat looks = Looks(bytes, known);
  if (known && looks != format) {
    result.error = std::string("Dosyanin adi bir ") + NameOf(format) + " notasi diyor, ama icerigi bir " + NameOf(looks) +
                   " notasina benziyor.\n";
    return result;
  }
  ScorePiece piece;
  switch (format) {
    case ScoreFormat::MusicXml:
      result.error = ReadMusicXml(std::move(bytes), piece, part);
      break;
    case ScoreFormat::Mxl:
      result.error = ReadMxl(bytes, piece, part);
      break;
    case ScoreFormat::SymbTr:
      result.error = ReadSymbTr(bytes, piece);
      break;
    case ScoreFormat::NoteFile:
      result.error = "Nota dosyasi bir MusicXML ya da SymbTr notasi degil.\n";
      break;
  }
  if (result.error.empty()) result.score = BuildNoteText(piece);
  return result;
}

ImportResult ImportScoreFile(const std::string& path, ScoreFormat format, int part) {
  ImportResult result;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    result.error = "Nota dosyasi acilamadi.\n";
    return result;
  }
  // The whole file at once, into a buffer of its size.
  std::string bytes;
  bool failed = std::fseek(file, 0, SEEK_END) != 0;
  const long size = failed ? -1 : std::ftell(file);
  failed = failed || size < 0 || size > kMaxFileBytes || std::fseek(file, 0, SEEK_SET) != 0;
  if (!failed) {
    bytes.resize(static_cast<size_t>(size));
    failed = std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::ferror(file);
  }
  std::fclose(file);
  if (failed) {
    result.error = "Nota dosyasi cok büyük ya da okunamadi.\n";
    return result;
  }
  return ImportScoreBytes(std::move(bytes), format, part);
}
