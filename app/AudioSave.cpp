// "Sesi kaydet…" (CNuvDlg::OnSaveAudio): the piece as the Play command makes it, rendered into an
// audio file the user chooses, in the format of its extension, with the piece's tags (AudioTags.h);
// written beside itself and renamed into place whole.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AudioTags.h"
#include "NuvDlg.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/os/SafeOutput.h"
#include "platform/os/TempFile.h"

namespace {

// "WAV (*.wav)|*.wav|FLAC (*.flac)|*.flac|…", the formats' filter for the file dialog.
std::string AudioFilter() {
  std::string filter;
  for (const AudioFormatName& format : kAudioFormats) {
    const std::string pattern = "*." + std::string(format.extension);
    filter.append(format.name).append(" (").append(pattern).append(")|").append(pattern).append("|");
  }
  return filter + "|";
}

}  // namespace

void CNuvDlg::OnSaveAudio() {
  if (!m_fileLoaded) {
    ShowError(IDS_NO_PIECE_TO_SAVE, IDS_SAVE_AUDIO_CAPTION);
    return;
  }
  std::string name = m_notePath.substr(m_notePath.find_last_of('/') + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  // Named after the note file; a score of another format, or standard input, leaves the name to the user.
  const std::string offered = name.empty() ? "" : name + ".wav";
  CFileDialog fileDialog(FALSE, "wav", offered.empty() ? nullptr : offered.c_str(), OFN_HIDEREADONLY,
                         AudioFilter().c_str(), this);
  fileDialog.SetTitle(ResourceText(IDS_SAVE_AUDIO_CAPTION));
  if (fileDialog.DoModal() != IDOK) return;
  const std::string path = fileDialog.GetPathName();
  const std::string chosen = fileDialog.GetFileName();
  const size_t dot = chosen.find_last_of('.');
  const AudioFormatName* format =
      dot == std::string::npos || dot == 0 ? nullptr : AudioFormatOfExtension(std::string_view(chosen).substr(dot + 1));
  char text[kWsprintfMax];
  if (!format) {
    wsprintf(text, ResourceText(IDS_AUDIO_FORMAT_UNKNOWN), AudioFormatList().c_str());
    ShowError(text, IDS_SAVE_AUDIO_CAPTION);
    return;
  }
  // The tags as the selectors stand before the press; the press's MIDI file kept in memory, the
  // owner's output back in place after it. The Play command says itself why it made none.
  const AudioFileRequest request = PieceAudioFile(*this, m_notePath, format->format);
  PlayOutput owner = std::move(m_playOutput);
  m_playOutput = PlayOutput::Memory();
  OnPlay();
  const std::vector<unsigned char> bytes = m_playOutput.Bytes();
  m_playOutput = std::move(owner);
  if (bytes.empty()) return;

  char midiPath[kTempPathSize] = "";
  FILE* midi = CreateTempFile(midiPath, ".mid");
  bool written = midi && std::fwrite(bytes.data(), 1, bytes.size(), midi) == bytes.size();
  if (midi) written = std::fclose(midi) == 0 && written;
  int error = written ? 0 : errno ? errno : EIO;
  SafeOutput out;
  MCIERROR rendering = 0;
  if (!error && !out.Begin(path)) error = out.Error();
  if (!error) rendering = RenderAudioFile(midiPath, out.TempPath().c_str(), request);
  if (!error && rendering) error = SequencerFileError();
  if (*midiPath) RemoveTempFile(midiPath);
  if (!error && !rendering && !out.Commit()) error = out.Error() ? out.Error() : EIO;
  if (error || rendering) {
    const std::string why = error ? SystemReason(error) : SequencerFailureText(GetSequencerFailure(rendering));
    wsprintf(text, ResourceText(IDS_AUDIO_NOT_SAVED), why.c_str());
    ShowError(text, IDS_SAVE_AUDIO_CAPTION);
  }
}
