// The tags of an audio file of the piece read last (AudioTags.h).
#include "AudioTags.h"

#include <string>

#include "NoteSettings.h"
#include "NuvDlg.h"

namespace {

// The entry a usul selector has current, unless it is the last, "Kudüm yok", or there is none.
std::string PlayedUsul(const CComboBox& combo) {
  const int current = combo.GetCurSel();
  if (current == CB_ERR || current == combo.GetCount() - 1) return "";
  return combo.GetLBText(current);
}

}  // namespace

AudioFileRequest PieceAudioFile(const CNuvDlg& dlg, std::string_view path, AudioFormat format) {
  AudioFileRequest request;
  request.format = format;
  const NoteTrailer& trailer = dlg.m_score.note.trailer;
  const auto shown = [](const std::optional<std::string>& text) { return text ? TrailerTextShown(*text) : ""; };
  request.title = shown(trailer.title);
  if (request.title.empty() && path != "-") {
    std::string_view name = path.substr(path.find_last_of('/') + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    request.title = name;
  }
  request.artist = shown(trailer.composer);
  request.genre = shown(trailer.makam);
  std::string usuls;
  for (const CComboBox* combo : {&dlg.m_cmbUsul1, &dlg.m_cmbUsul2})
    if (const std::string usul = PlayedUsul(*combo); !usul.empty() && usul != usuls)
      usuls += (usuls.empty() ? "" : ", ") + usul;
  if (!usuls.empty()) request.comment = "usul: " + usuls;
  return request;
}
