// The note file's settings in the dialog: the trailer applied after a file is read, as a user would
// choose the entries and type the numbers, and the current choices written back into the file
// ("Ayarları notaya yaz"), its header and note line as they were.
#include "app/NoteSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/NuvDlg.h"
#include "platform/Format.h"
#include "platform/os/SafeOutput.h"
#include "res/Instruments.h"
#include "res/Language.h"
#include "score/CodePage.h"
#include "score/EntryMatch.h"

std::string TurkishEntryName(const std::string& shown) {
  if (shown == ResourceText(IDS_NO_KUDUM)) return std::string(LanguageText(Language::Turkish, IDS_NO_KUDUM));
  for (const auto& table : {std::span<const Instrument>(kInstruments1), std::span<const Instrument>(kInstruments2)})
    for (const Instrument& instrument : table)
      if (!shown.empty() && shown == instrument.english) return std::string(instrument.name);
  return shown;
}

namespace {

// The entry a trailer's name picks in a list, as --usul1 and its kind pick one: by the names a note
// file keeps, else by those the list shows; false when it names none, or several.
bool PickNamed(CComboBox& combo, const std::string& name) {
  std::vector<std::string> entries(static_cast<size_t>(combo.GetCount()));
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = combo.GetLBText(static_cast<int>(i));
  std::vector<std::string> kept(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) kept[i] = TurkishEntryName(entries[i]);
  EntryMatch match = MatchEntry(kept, TrailerTextShown(name));
  if (match.entry < 0 && kept != entries) match = MatchEntry(entries, TrailerTextShown(name));
  if (match.entry < 0) return false;
  combo.SetCurSel(match.entry);
  return true;
}

// The entry a list shows as chosen, as the trailer keeps it, in its code page; none while the list
// asks the user to choose ("Listeden seçiniz") or holds nothing to choose from.
std::optional<std::string> ChosenEntry(const CComboBox& combo) {
  const int current = combo.GetCurSel();
  if (current < 0 || combo.GetCount() < 2) return std::nullopt;
  // An entry without a text leaves the instrument out as "2. Saz yok" does, which is the one kept.
  const std::string entry = combo.GetLBText(current);
  if (entry.empty() || combo.GetWindowText() != entry) return std::nullopt;
  return TrailerTextOf(TurkishEntryName(entry));
}

// A value as a message quotes it: a long one cut after kQuotedLetters letters, never inside one.
constexpr int kQuotedLetters = 40;
std::string Shortened(const std::string& text) {
  int letters = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && letters++ == kQuotedLetters)
      return text.substr(0, i) + "…";
  return text;
}

}  // namespace

std::string TrailerTextShown(std::string_view bytes) {
  if (Utf8Letters(bytes)) return std::string(bytes);
  std::string shown;
  for (const char c : bytes) {
    const char32_t letter = LetterOfCp1254(static_cast<unsigned char>(c));
    AppendUtf8(shown, letter ? letter : U'?');
  }
  return shown;
}

std::string TrailerTextOf(std::string_view text) {
  const std::optional<std::vector<char32_t>> letters = Utf8Letters(text);
  if (!letters) return std::string(text);  // not UTF-8: taken to be in the code page already
  std::string bytes;
  for (const char32_t letter : *letters) bytes += static_cast<char>(Cp1254ByteOf(letter).value_or('?'));
  return bytes;
}

// After the reading, the measuring and the identification: what the trailer names, in the order a
// user goes through the controls. A setting the dialog cannot take is passed over, and the first
// of them told in one information box; the piece is read all the same.
void CNuvDlg::ApplyTrailer(const TrailerRead& read) {
  const NoteTrailer& trailer = m_score.note.trailer;
  char text[kWsprintfMax] = "";
  const auto unused = [&](const char* key, const std::string& value) {
    if (*text) return;
    const std::string setting = std::string(key) + "=" + Shortened(TrailerTextShown(value));
    wsprintf(text, ResourceText(IDS_SETTING_UNUSED), setting.c_str());
  };
  if (read.fault != TrailerFault::None) {
    // Its line in the file: the count, the pairs, the time signature and the note line come first.
    const int pairs = m_score.note.keyCount >= 0 ? m_score.note.keyCount + 1 : 0;
    const int line = 1 + 2 * pairs + 2 + 1 + read.line;
    const bool readOn = read.fault == TrailerFault::NotASetting || read.fault == TrailerFault::BadValue;
    wsprintf(text, ResourceText(readOn ? IDS_SETTING_LINE_FAULT : IDS_SETTINGS_CUT), line);
  }
  bool applied = false;
  // A list the identification left without a family has nothing to choose; its message was shown.
  const auto pick = [&](CComboBox& combo, const char* key, const std::optional<std::string>& name, bool usul) {
    if (!name || (usul && combo.GetCount() < 2)) return;
    if (PickNamed(combo, *name))
      applied = true;
    else
      unused(key, *name);
  };
  const auto take = [&](UINT& field, const char* key, const std::optional<int>& value, int lowest, int highest) {
    if (!value) return;
    if (*value < lowest || *value > highest) {
      unused(key, std::to_string(*value));
      return;
    }
    field = static_cast<UINT>(*value);
    applied = true;
  };
  const bool secondUsul = m_identification.HasSecondUsul();
  pick(m_cmbUsul1, "usul1", trailer.usul1, true);
  if (secondUsul) pick(m_cmbUsul2, "usul2", trailer.usul2, true);
  pick(m_cmbAheng, "aheng", trailer.aheng, false);
  pick(m_cmbInstrument1, "inst1", trailer.inst1, false);
  pick(m_cmbInstrument2, "inst2", trailer.inst2, false);
  take(m_tempo1, "tempo1", trailer.tempo1, kLowestTempo, kHighestTempo);
  // A piece of one usul has no second metronome: its field stays 0.
  if (secondUsul) take(m_tempo2, "tempo2", trailer.tempo2, kLowestTempo, kHighestTempo);
  take(m_volume1, "volume1", trailer.volume1, 0, kHighestVolume);
  take(m_volume2, "volume2", trailer.volume2, 0, kHighestVolume);
  take(m_kudumVolume, "kudumvolume", trailer.kudumVolume, 0, kHighestVolume);
  if (applied) UpdateData(FALSE);
  if (*text) MessageBox(text, ResourceText(IDS_READ_CAPTION), MB_ICONINFORMATION);
}

NoteTrailer CNuvDlg::ChosenTrailer(NoteTrailer trailer) {
  const bool secondUsul = m_identification.HasSecondUsul();
  trailer.usul1 = ChosenEntry(m_cmbUsul1);
  trailer.usul2 = secondUsul ? ChosenEntry(m_cmbUsul2) : std::nullopt;
  trailer.tempo1 = static_cast<int>(m_tempo1);
  trailer.tempo2 = secondUsul ? std::optional<int>(static_cast<int>(m_tempo2)) : std::nullopt;
  trailer.aheng = ChosenEntry(m_cmbAheng);
  trailer.inst1 = ChosenEntry(m_cmbInstrument1);
  trailer.inst2 = ChosenEntry(m_cmbInstrument2);
  trailer.volume1 = static_cast<int>(m_volume1);
  trailer.volume2 = static_cast<int>(m_volume2);
  trailer.kudumVolume = static_cast<int>(m_kudumVolume);
  return trailer;
}

// Writes the current choices into the note file read last: its bytes up to the end of the note
// line as they are on disk, then its trailer with the choices in place of the settings it held
// and every other line it had kept. Replaced whole or not at all.
void CNuvDlg::OnWriteSettings() {
  if (m_notePath.empty()) {
    ShowError(IDS_NO_NOTE_FILE, IDS_SETTINGS_CAPTION);
    return;
  }
  if (!UpdateData(TRUE)) return;  // the field's own message was shown
  const auto inRange = [](UINT tempo) { return tempo >= kLowestTempo && tempo <= kHighestTempo; };
  if (!inRange(m_tempo1) || (m_identification.HasSecondUsul() && !inRange(m_tempo2))) {
    ShowError(IDS_TEMPO_RANGE, IDS_SETTINGS_CAPTION);
    return;
  }
  FILE* file = std::fopen(m_notePath.c_str(), "rb");
  if (!file) {
    ShowError(IDS_CANNOT_OPEN, IDS_SETTINGS_CAPTION);
    return;
  }
  NoteFile onDisk;
  const ReadFaults faults = ReadNoteFile(file, onDisk);
  const long end = faults.noteLineFailed ? -1 : std::ftell(file);
  if (end >= 0) ReadNoteTrailer(file, onDisk);
  std::string bytes(end > 0 ? static_cast<size_t>(end) : 0, '\0');
  const bool read =
      end > 0 && std::fseek(file, 0, SEEK_SET) == 0 && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  std::fclose(file);
  if (!read) {
    ShowError(IDS_NOTE_LINE_FAULT, IDS_SETTINGS_CAPTION);
    return;
  }
  const NoteTrailer trailer = ChosenTrailer(onDisk.trailer);
  if (bytes.back() != '\n') bytes += "\r\n";  // a note line that ended the file
  bytes += TrailerBytes(trailer);

  // A file the user may not write is left so, though its folder would take a new one; the new
  // file keeps the old one's permissions.
  struct stat info = {};
  const bool known = stat(m_notePath.c_str(), &info) == 0;
  SafeOutput out;
  int error = access(m_notePath.c_str(), W_OK) != 0 ? errno : 0;
  if (!error && !(out.Begin(m_notePath) && out.Write(bytes.data(), bytes.size()) && out.Commit()))
    error = out.Error() ? out.Error() : EIO;
  if (error) {
    char text[kWsprintfMax];
    wsprintf(text, ResourceText(IDS_SETTINGS_NOT_WRITTEN), SystemReason(error));
    ShowError(text, IDS_SETTINGS_CAPTION);
    return;
  }
  if (known && !out.Direct()) chmod(out.Target().c_str(), info.st_mode & 07777);
  m_score.note.trailer = trailer;
}
