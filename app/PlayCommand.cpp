// The Play command: the renderer walks the score with the dialog's choices, the MIDI file writer
// makes the file from its track buffers, and playback plays it. Here the selectors become the
// choices of the walk and the file, and the walk's questions to the window are answered.
#include <cstdio>
#include <string>
#include <vector>

#include "NuvDlg.h"
#include "platform/TempFile.h"
#include "render/MidiFileWriter.h"

namespace {
constexpr const char* kPlayCaption = "Nuv: Nota nuv";
}

void CNuvDlg::OnPlay() {
  if (!m_fileLoaded) return;
  UpdateData(TRUE);  // the walk goes on with whatever the exchange left, also after a failure

  PlayChoices choices;
  choices.aheng = m_cmbAheng.GetCurSel();
  choices.instrument1 = m_cmbInstrument1.GetCurSel();
  choices.instrument2 = m_cmbInstrument2.GetCurSel();
  if (m_renderer.Play(m_score, choices, *this)) WriteMidiFile();
}

void CNuvDlg::WriteMidiFile() {
  // A fresh file of our own: a fixed name in a shared folder could be another user's file.
  char path[kTempPathSize];
  FILE* file = CreateTempFile(path, ".mid");
  if (!file) {
    MessageBox("Diskte ses kaydi icin yer yok.\n", kPlayCaption, MB_ICONERROR);
    return;
  }
  UpdateData(TRUE);  // a failed validation has shown its message; the members keep what it left

  MidiSettings settings;
  settings.tempo1 = m_tempo1;
  settings.meterNum = m_score.note.meterNum;
  settings.meterDen = m_score.note.meterDen;
  settings.instrument1 = m_cmbInstrument1.GetCurSel();
  settings.instrument2 = m_cmbInstrument2.GetCurSel();
  // The last entry of each usul list is "Kudüm yok"; the second list counts only when the piece
  // has a second usul.
  settings.kudumOn = m_cmbUsul1.GetCurSel() < m_cmbUsul1.GetCount() - 1;
  if (m_score.bars.usul2 >= 0 && m_cmbUsul2.GetCurSel() >= m_cmbUsul2.GetCount() - 1) settings.kudumOn = false;
  settings.volume1 = m_volume1;
  settings.volume2 = m_volume2;
  settings.kudumVolume = m_kudumVolume;

  std::vector<unsigned char> bytes;
  if (::WriteMidiFile(m_renderer.tracks, settings, bytes) == MidiFault::TempoOutOfRange) {
    std::fclose(file);
    std::remove(path);
    MessageBox("Metronom 4 ile 60000000 arasinda olmali.\n", kPlayCaption, MB_ICONERROR);
    return;
  }
  if (settings.volumesLowered) {
    m_volume1 = settings.volume1;
    m_volume2 = settings.volume2;
    m_kudumVolume = settings.kudumVolume;
    UpdateData(FALSE);
  }
  std::fwrite(bytes.data(), bytes.size(), 1, file);
  std::fclose(file);

  PlayMidiFile(path);
}

void CNuvDlg::ShowRenderMessage(std::string_view text, std::string_view caption) {
  MessageBox(std::string(text).c_str(), std::string(caption).c_str(), MB_ICONERROR);
}

RenderPort::Metronomes CNuvDlg::ExchangeMetronomes() {
  UpdateData(TRUE);
  return {m_tempo1, m_tempo2};
}

UsulChoice CNuvDlg::CurrentUsulEntries() { return {m_cmbUsul1.GetCurSel(), m_cmbUsul2.GetCurSel()}; }
