// The Play command: the renderer walks the score with the dialog's choices, the MIDI file writer
// makes the file from its track buffers, and playback plays it. Here the selectors become the
// choices of the walk and the file, and the walk's questions to the window are answered.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "NuvDlg.h"
#include "platform/Format.h"
#include "platform/mci/Mci.h"
#include "platform/os/TempFile.h"
#include "render/MidiFileWriter.h"
#include "res/Instruments.h"

void CNuvDlg::OnPlay() {
  if (!m_fileLoaded) return;
  UpdateData(TRUE);  // the walk goes on with whatever the exchange left, also after a failure

  PlayChoices choices;
  choices.aheng = m_cmbAheng.GetCurSel();
  choices.octaveDown1 = InstrumentAt(kInstruments1, m_cmbInstrument1.GetCurSel()).octaveDown;
  choices.octaveDown2 = InstrumentAt(kInstruments2, m_cmbInstrument2.GetCurSel()).octaveDown;
  if (m_renderer.Play(m_score, choices, *this)) WriteMidiFile();
}

namespace {

// The temporary MIDI file that could not be made or written: which folder or file, and why. Put
// together in place: the walk up to the file takes no memory, nor does its message.
struct TempFault {
  char text[kTempPathSize + 256];
  TempFault(const char* where, int error) {
    std::snprintf(text, sizeof text, "%s%s: %s\n", ResourceText(IDS_NO_DISK), where,
                  std::strerror(error ? error : EIO));
  }
};

}  // namespace

void CNuvDlg::WriteMidiFile() {
  // A fresh file of our own: a fixed name in a shared folder could be another user's file. An
  // output that keeps the bytes in memory needs none.
  const bool inMemory = m_playOutput.kind == PlayOutput::Kind::Memory;
  char path[kTempPathSize];
  FILE* file = inMemory ? nullptr : CreateTempFile(path, ".mid");
  if (!inMemory && !file) {
    ShowError(TempFault(TempFolder(), errno).text, IDS_PLAY_CAPTION);
    return;
  }
  UpdateData(TRUE);  // a failed validation has shown its message; the members keep what it left

  MidiSettings settings;
  settings.tempo1 = m_tempo1;
  settings.meterNum = m_score.note.meterNum;
  settings.meterDen = m_score.note.meterDen;
  // A selector with no current entry (the user typed into it) has no program: its track stays
  // empty, as with "saz yok".
  settings.program1 = InstrumentAt(kInstruments1, m_cmbInstrument1.GetCurSel()).program;
  settings.program2 = InstrumentAt(kInstruments2, m_cmbInstrument2.GetCurSel()).program;
  settings.kudumOn = KudumChosen();
  settings.volume1 = m_volume1;
  settings.volume2 = m_volume2;
  settings.kudumVolume = m_kudumVolume;

  std::vector<unsigned char> bytes;
  if (::WriteMidiFile(m_renderer.tracks, settings, bytes) == MidiFault::TempoOutOfRange) {
    if (file) {
      std::fclose(file);
      RemoveTempFile(path);
    }
    ShowError(IDS_TEMPO_RANGE, IDS_PLAY_CAPTION);
    return;
  }
  m_renderer.timeline.SetKudumHeard(settings.kudumOn);
  if (settings.volumesLowered) {
    m_volume1 = settings.volume1;
    m_volume2 = settings.volume2;
    m_kudumVolume = settings.kudumVolume;
    UpdateData(FALSE);
  }
  if (inMemory) {
    KeepMidiFile(std::move(bytes));
    return;
  }
  // A file cut short by a full disk is never played: the write, the flush and the close count.
  errno = 0;
  bool written = std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
  written = std::fflush(file) == 0 && written;
  const int error = errno;
  written = std::fclose(file) == 0 && written;
  if (!written) {
    const int closeError = errno;
    RemoveTempFile(path);
    ShowError(TempFault(path, error ? error : closeError).text, IDS_PLAY_CAPTION);
    return;
  }

  PlayMidiFile(path);
}

void CNuvDlg::ShowRenderMessage(RenderMessage message, int bar) {
  switch (message) {
    case RenderMessage::NoteFault: ShowError(IDS_NOTE_FAULT, IDS_PLAY_CAPTION); break;
    case RenderMessage::AccidentalFault: {
      char text[kWsprintfMax];
      wsprintf(text, ResourceText(IDS_ACCIDENTAL_FAULT), bar);
      ShowError(text, IDS_PLAY_CAPTION);
      break;
    }
    case RenderMessage::TooBig: ShowError(IDS_TOO_BIG, IDS_PLAY_CAPTION); break;
    case RenderMessage::KudumFull: ShowError(IDS_KUDUM_FULL, IDS_KUDUM_CAPTION); break;
    case RenderMessage::NoSecondTempo: ShowError(IDS_NO_TEMPO2, IDS_PLAY_CAPTION); break;
    case RenderMessage::Endless: ShowError(IDS_ENDLESS, IDS_PLAY_CAPTION); break;
  }
}

RenderPort::Metronomes CNuvDlg::ExchangeMetronomes() {
  UpdateData(TRUE);
  return {m_tempo1, m_tempo2};
}

UsulChoice CNuvDlg::CurrentUsulEntries() { return {m_cmbUsul1.GetCurSel(), m_cmbUsul2.GetCurSel()}; }
