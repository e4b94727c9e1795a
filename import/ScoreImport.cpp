// Opening a score of another format. The content is looked at before the reader its name asks for
// runs, so that a score that is not what its name says is told as such.
#include "import/ScoreImport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "import/MusicXmlReader.h"
#include "import/SymbTrReader.h"

namespace {

bool LooksLikeZip(std::string_view bytes) { return bytes.starts_with("PK\x03\x04"); }

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

bool LooksLikeXml(std::string_view bytes) {
  const std::string_view text = WithoutByteOrderMark(bytes);
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '<';
}

bool LooksLikeSymbTr(std::string_view bytes) {
  const std::string_view text = WithoutByteOrderMark(bytes);
  const std::string_view header = text.substr(0, text.find_first_of("\r\n"));
  return header.find("Kod\t") != std::string_view::npos || header.find("\tKod") != std::string_view::npos;
}

// The readers, each given the bytes to keep: the MusicXML one parses them in place.
ImportError ReadMusicXmlBytes(std::string& bytes, ScorePiece& piece, int part) {
  return ReadMusicXml(std::move(bytes), piece, part);
}
ImportError ReadMxlBytes(std::string& bytes, ScorePiece& piece, int part) { return ReadMxl(bytes, piece, part); }
ImportError ReadSymbTrBytes(std::string& bytes, ScorePiece& piece, int) { return ReadSymbTr(bytes, piece); }

// The formats read: by their extensions, how their content is told, their largest file and their
// reader. The content is looked at in this order, so that XML inside an archive is told as the archive.
struct FormatEntry {
  ScoreFormat format;
  std::array<std::string_view, 2> extensions;
  bool (*looks)(std::string_view bytes);
  long maxBytes;
  ImportError (*read)(std::string& bytes, ScorePiece& piece, int part);
};
constexpr FormatEntry kFormats[] = {
    {ScoreFormat::Mxl, {".mxl"}, LooksLikeZip, kMaxXmlBytes, ReadMxlBytes},
    {ScoreFormat::MusicXml, {".musicxml", ".xml"}, LooksLikeXml, kMaxXmlBytes, ReadMusicXmlBytes},
    {ScoreFormat::SymbTr, {".txt"}, LooksLikeSymbTr, kMaxSymbTrBytes, ReadSymbTrBytes},
};

bool EndsWith(std::string_view name, std::string_view suffix) {
  if (suffix.empty() || name.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

const FormatEntry* EntryOf(ScoreFormat format) {
  for (const FormatEntry& entry : kFormats)
    if (entry.format == format) return &entry;
  return nullptr;
}

// The format the content looks like, nullptr when none of them.
const FormatEntry* Looks(std::string_view bytes) {
  for (const FormatEntry& entry : kFormats)
    if (entry.looks(bytes)) return &entry;
  return nullptr;
}

// A name of the collection's kind, "makam--form--usul--title--composer" and its extension, into
// what the piece is; the words of each part are joined by '_'. A name of another kind says nothing.
void TakeNamesOf(std::string_view name, ScorePiece& piece) {
  name = name.substr(name.find_last_of('/') + 1);
  name = name.substr(0, name.rfind('.'));
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t at = name.find("--", start);
    std::string part(name.substr(start, at == std::string_view::npos ? at : at - start));
    std::replace(part.begin(), part.end(), '_', ' ');
    parts.push_back(std::move(part));
    if (at == std::string_view::npos) break;
    start = at + 2;
  }
  if (parts.size() != 5) return;
  if (piece.makam.empty()) piece.makam = parts[0];
  if (piece.form.empty()) piece.form = parts[1];
  if (piece.title.empty()) piece.title = parts[3];
  if (piece.composer.empty()) piece.composer = parts[4];
}

}  // namespace

ScoreFormat FormatOfPath(std::string_view path) {
  for (const FormatEntry& entry : kFormats)
    for (std::string_view extension : entry.extensions)
      if (EndsWith(path, extension)) return entry.format;
  return ScoreFormat::NoteFile;
}

ImportResult ImportScoreBytes(std::string bytes, ScoreFormat format, int part, std::string_view name) {
  ImportResult result;
  const FormatEntry* looks = Looks(bytes);
  if (looks && looks->format != format) {
    result.error = {.fault = ImportFault::ContentMismatch, .named = format, .looks = looks->format};
    return result;
  }
  const FormatEntry* entry = EntryOf(format);
  if (!entry) {
    result.error.fault = ImportFault::NotAScoreFormat;
    return result;
  }
  if (bytes.size() > static_cast<size_t>(entry->maxBytes)) {
    result.error.fault = ImportFault::Unreadable;
    return result;
  }
  ScorePiece piece;
  result.error = entry->read(bytes, piece, part);
  if (result.error) return result;
  if (format == ScoreFormat::SymbTr) TakeNamesOf(name, piece);
  result.score = BuildNoteText(piece);
  if (result.score.tooLong) result.error.fault = ImportFault::TooLong;
  return result;
}

ImportResult ImportScoreFile(const std::string& path, ScoreFormat format, int part) {
  ImportResult result;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    result.error.fault = ImportFault::CannotOpen;
    return result;
  }
  // The whole file at once, into a buffer of its size.
  const FormatEntry* entry = EntryOf(format);
  std::string bytes;
  bool failed = std::fseek(file, 0, SEEK_END) != 0;
  const long size = failed ? -1 : std::ftell(file);
  failed =
      failed || size < 0 || size > (entry ? entry->maxBytes : kMaxSymbTrBytes) || std::fseek(file, 0, SEEK_SET) != 0;
  if (!failed) {
    bytes.resize(static_cast<size_t>(size));
    failed = std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::ferror(file);
  }
  std::fclose(file);
  if (failed) {
    result.error.fault = ImportFault::Unreadable;
    return result;
  }
  return ImportScoreBytes(std::move(bytes), format, part, path);
}
