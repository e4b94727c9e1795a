// What can be wrong with a score of another format, as data: the kind of fault and its details
// (where in the file, which part, the XML or zip library's own words). The shell says it in words
// (app/ImportText.h).
#pragma once

#include <cstdint>
#include <string>

// The largest scores read, by format, as files or inside a container: larger ones are no scores
// this program can play, and are not read into memory. An XML score's parse takes a tree node for
// each piece of markup, several times the bytes it stands for, so that its markup is counted too.
constexpr long kMaxXmlBytes = 8L << 20;
constexpr long kMaxSymbTrBytes = 16L << 20;
constexpr long kMaxXmlMarkup = 1L << 18;  // tags, which '<' opens

enum class ScoreFormat { NoteFile, MusicXml, Mxl, SymbTr };

enum class ImportFault {
  None,
  CannotOpen,           // the file does not open
  Unreadable,           // too large to be a score, or a read fails
  NotAScoreFormat,      // a note file given to the importer
  ContentMismatch,      // named one format, looks like another: named, looks
  XmlBroken,            // the parser's description in detail, the byte offset
  XmlTooLarge,          // more markup than kMaxXmlMarkup
  Timewise,             // a score-timewise document
  NotPartwise,          // XML that is no score-partwise
  NoSuchPart,           // the part asked for (part) is not there
  PartWithoutNotes,     // the part read holds no note
  ZipUnavailable,       // libzip cannot be opened, or refuses the buffer
  NotAnArchive,         // no zip archive: libzip's words in detail
  NoScoreInArchive,     // no root file, or none of that name
  ArchiveEncrypted,     // the score's entry is encrypted
  ArchiveMethod,        // compressed with a method libzip does not unpack (LZMA, …): its words in detail
  ArchiveTooLarge,      // the score unpacks to more than the largest score read
  ArchiveDamaged,       // the entry does not unpack (its data or its check sum): libzip's words in detail
  ArchiveSizeMismatch,  // the entry holds fewer or more bytes than its header says
  ArchiveEmptyScore,    // the score's entry holds no bytes
  SymbTrNoColumns,      // the header row lacks Kod, Koma53, Pay or Payda
  SymbTrNoNotes,        // a SymbTr table without a note
  TooLong,              // more notes or measures than the note line can hold
  ReaderMissing,        // a program built without the MusicXML reader: the one that has it in detail
};

struct ImportError {
  ImportFault fault = ImportFault::None;
  ScoreFormat named = ScoreFormat::NoteFile, looks = ScoreFormat::NoteFile;
  std::int64_t offset = 0;  // a byte of the file
  int part = 0;
  std::string detail = {};  // a library's own words, as it gives them

  explicit operator bool() const { return fault != ImportFault::None; }
};
