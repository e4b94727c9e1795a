// The piece written out as a page of music or as MusicXML, for "Notayı kaydet…", "MusicXML olarak
// kaydet…", the score window and nuv-cli's engrave and export: LilyPond run on the LilyPond text
// in temporary files of our own, the .mxl container, the title from the file's name, and a file
// the user named written whole or not at all.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "engrave/Engraving.h"
#include "platform/os/Lilypond.h"

// A page engraved by LilyPond: its bytes, or what stopped them.
struct EngravedPage {
  bool madeFiles = true;  // false: the temporary files could not be made (`error` says why)
  LilypondRun run;
  int error = 0;  // the errno of the temporary files, or of reading the page LilyPond should have written
  std::string bytes;
  bool Succeeded() const { return madeFiles && run.Succeeded() && error == 0; }
};

// `lyText` engraved as `kind` (".pdf", ".svg" or ".png"); SVG and PNG as one page as tall as the
// music, so that the piece is one file. PNG at `pngResolution` dots per inch.
EngravedPage EngravePage(std::string lyText, std::string_view kind, int limitSeconds,
                         const std::atomic<bool>* stop = nullptr, int pngResolution = 150);

// The page kind a file name asks for by its extension (case folded): ".pdf", ".svg", ".png", ".ly",
// or empty.
std::string_view PageKindOf(std::string_view path);
// Whether `path` ends in `extension` (lower case, with its dot), case folded.
bool EndsWithFolded(std::string_view path, std::string_view extension);

// The .mxl container's bytes, in memory: the mimetype first and stored, as the format asks, then
// the container and the score. Empty, with why, when the archive cannot be made.
std::string MxlBytes(const std::string& score, std::string& why);

// A piece's title from its file's name: without folder and extension; a name in the note files' own
// code page, not UTF-8, is read as that code page. Empty for standard input ("-").
std::string PieceTitle(std::string_view path);

// What the note file says of the piece, for its page and its export: the composer, makam and form
// its trailer names, and the second usul's denominator where the trailer gives it a time signature.
void TakePieceSettings(const NoteFile& note, EngraveSettings& settings);

// Appends the bytes of the file at `path` to `bytes`; false, with the errno, when it cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes, int& error);
// Writes `bytes` to `path` through a fresh file renamed into place; the errno of the step that
// failed, 0 when all went well.
int WriteWholeFile(const std::string& path, std::string_view bytes);
