// The import's faults and approximations in the string table's words.
#include "app/ImportText.h"

#include "app/ResourceText.h"
#include "platform/Format.h"
#include "res/Resource.h"
#include "score/NoteFile.h"

namespace {

UINT FormatName(ScoreFormat format) {
  switch (format) {
    case ScoreFormat::MusicXml: return IDS_FORMAT_MUSICXML;
    case ScoreFormat::Mxl: return IDS_FORMAT_MXL;
    case ScoreFormat::SymbTr: return IDS_FORMAT_SYMBTR;
    case ScoreFormat::NoteFile: break;
  }
  return IDS_FORMAT_NOTE;
}

// The text of a fault that takes no detail.
UINT PlainText(ImportFault fault) {
  switch (fault) {
    case ImportFault::CannotOpen: return IDS_IMPORT_CANNOT_OPEN;
    case ImportFault::Unreadable: return IDS_IMPORT_UNREADABLE;
    case ImportFault::NotAScoreFormat: return IDS_IMPORT_NOT_A_SCORE;
    case ImportFault::Timewise: return IDS_XML_TIMEWISE;
    case ImportFault::NotPartwise: return IDS_XML_NOT_PARTWISE;
    case ImportFault::PartWithoutNotes: return IDS_XML_NO_NOTES;
    case ImportFault::ZipUnavailable: return IDS_MXL_CANNOT_OPEN;
    case ImportFault::NotAnArchive: return IDS_MXL_NOT_AN_ARCHIVE;
    case ImportFault::SymbTrNoColumns: return IDS_SYMBTR_NO_COLUMNS;
    case ImportFault::SymbTrNoNotes: return IDS_SYMBTR_NO_NOTES;
    case ImportFault::ArchiveEncrypted: return IDS_MXL_ENCRYPTED;
    case ImportFault::ArchiveSizeMismatch: return IDS_MXL_SIZE_MISMATCH;
    case ImportFault::ArchiveEmptyScore: return IDS_MXL_EMPTY;
    default: return IDS_MXL_NO_SCORE;
  }
}

}  // namespace

std::string ImportFaultText(const ImportError& error) {
  char message[kWsprintfMax];
  switch (error.fault) {
    case ImportFault::None: return {};
    case ImportFault::ContentMismatch:
      wsprintf(message, ResourceText(IDS_IMPORT_MISMATCH), ResourceText(FormatName(error.named)),
               ResourceText(FormatName(error.looks)));
      return message;
    case ImportFault::XmlBroken:
      wsprintf(message, ResourceText(IDS_XML_BROKEN), error.detail.c_str(), std::to_string(error.offset).c_str());
      return message;
    case ImportFault::ReaderMissing:
      wsprintf(message, ResourceText(IDS_IMPORT_NO_READER), error.detail.c_str());
      return message;
    case ImportFault::ArchiveMethod:
    case ImportFault::ArchiveDamaged:
      wsprintf(message, ResourceText(error.fault == ImportFault::ArchiveMethod ? IDS_MXL_METHOD : IDS_MXL_DAMAGED),
               error.detail.c_str());
      return message;
    case ImportFault::ArchiveTooLarge:
      wsprintf(message, ResourceText(IDS_MXL_TOO_LARGE), static_cast<int>(kMaxXmlBytes >> 20));
      return message;
    case ImportFault::TooLong: wsprintf(message, ResourceText(IDS_IMPORT_TOO_LONG), kMaxNoteLen); return message;
    case ImportFault::XmlTooLarge:
      wsprintf(message, ResourceText(IDS_XML_TOO_LARGE), static_cast<int>(kMaxXmlMarkup));
      return message;
    case ImportFault::NoSuchPart: wsprintf(message, ResourceText(IDS_XML_NO_SUCH_PART), error.part); return message;
    default: return ResourceText(PlainText(error.fault));
  }
}

std::string ApproximationText(const Approximations& a) {
  std::string text;
  const auto add = [&](int count, UINT what) {
    if (count == 0) return;
    char item[kWsprintfMax];
    wsprintf(item, ResourceText(what), count);
    text += text.empty() ? "" : ", ";
    text += item;
  };
  add(a.notesSplit, IDS_APPROX_SPLIT);
  add(a.valuesRounded, IDS_APPROX_ROUNDED);
  // The bars where values were rounded, so that they can be looked at in the score.
  if (a.valuesRounded > 0 && a.firstRoundedBar > 0) {
    char bars[kWsprintfMax];
    if (a.lastRoundedBar > a.firstRoundedBar)
      wsprintf(bars, ResourceText(IDS_APPROX_IN_BARS), a.firstRoundedBar, a.lastRoundedBar);
    else
      wsprintf(bars, ResourceText(IDS_APPROX_IN_BAR), a.firstRoundedBar);
    text += bars;
  }
  add(a.graceNotesDropped, IDS_APPROX_GRACE);
  add(a.voiceNotesDropped, IDS_APPROX_VOICE);
  add(a.octavesMoved, IDS_APPROX_OCTAVE);
  add(a.accidentalsRounded, IDS_APPROX_ACCIDENTAL);
  add(a.measuresCompleted, IDS_APPROX_COMPLETED);
  if (a.notesUnread > 0) {
    char item[kWsprintfMax];
    wsprintf(item, ResourceText(IDS_APPROX_UNREAD), a.notesUnread, a.firstUnreadBar);
    text += text.empty() ? "" : ", ";
    text += item;
  }
  if (text.empty()) return text;
  char message[kWsprintfMax];
  wsprintf(message, ResourceText(IDS_APPROXIMATED), text.c_str());
  return message;
}
