// The Play command: the renderer walks the score with the dialog's choices, the MIDI file writer
// makes the file from its track buffers, and playback plays it. Here the selectors become the
// music of the walk (semitones, octaves, catalogue indices) and the settings of the file, and the
// walk's questions to the window are answered.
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
#include "score/Pitch.h"

void CNuvDlg::OnPlay() {
  if (!m_fileLoaded) return;
  UpdateData(TRUE);  // the walk goes on with whatever the exchange left, also after a failure
  ShowScore();       // the page as the selectors and fields now choose it
  // Nothing in a walk changes the selectors: what they choose is read once, before it. The player's
  // view of bars and strokes is made only where something shows the piece.
  m_renderer.keepTimeline = m_playOutput.ShowsPiece();
  // The walk writes over the buffers that a memory output's last file refers to.
  m_playOutput.midi = {};
  if (m_renderer.Play(m_score, CurrentPlayChoices(), *this)) WriteMidiFile();
}

namespace {

// The semitones of the aheng selector's entry. With no current entry (the user typed into it) the
// piece plays a semitone below the first aheng, as it always has.
int AhengShift(int entry) {
  if (entry < 0 || entry >= static_cast<int>(kAhengs.size())) return kAhengs[0].shift - 1;
  return kAhengs[static_cast<size_t>(entry)].shift;
}

}  // namespace

PlayChoices CNuvDlg::CurrentPlayChoices() {
  PlayChoices choices;
  choices.transposition = AhengShift(m_cmbAheng.GetCurSel());
  choices.octaves[0] = InstrumentAt(kInstruments1, m_cmbInstrument1.GetCurSel()).octaveDown ? -1 : 0;
  choices.octaves[1] = InstrumentAt(kInstruments2, m_cmbInstrument2.GetCurSel()).octaveDown ? -1 : 0;
  choices.kudum = {KudumUsulOf(m_cmbUsul1.GetCurSel(), 0), KudumUsulOf(m_cmbUsul2.GetCurSel(), 1)};
  return choices;
}

// A selector's entries count on in the catalogue from the first of the family the identification
// found (after a failure, from the value it stopped at), "Kudüm yok" after them too: where that
// reaches another usul, its strokes are rendered but the file leaves the kudüm tracks empty
// (KudumChosen). Past the catalogue, or with no current entry, the kudüm plays nothing.
int CNuvDlg::KudumUsulOf(int entry, int side) const {
  if (entry < 0) return kNoUsul;
  const long long index = static_cast<long long>(entry) + m_identification.usuls[side].stageValue;
  return index >= 0 && index < kUsulCount ? static_cast<int>(index) : kNoUsul;
}

namespace {

// The temporary MIDI file that could not be made or written: which folder or file, and why. Put
// together in place: the walk up to the file takes no memory, nor does its message.
struct TempFault {
  char text[kTempPathSize + 256];
  TempFault(const char* where, int error) {
    std::snprintf(text, sizeof text, "%s%s: %s\n", ResourceText(IDS_NO_DISK), where, SystemReason(error));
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
  settings.tempo2 = m_tempo2;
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

  MidiFilePieces midi;
  if (::WriteMidiFile(m_renderer.tracks, settings, midi) == MidiFault::TempoOutOfRange) {
    if (file) {
      std::fclose(file);
      RemoveTempFile(path);
    }
    ShowError(IDS_TEMPO_RANGE, IDS_PLAY_CAPTION);
    return;
  }
  m_renderer.timeline.SetKudumHeard(settings.kudumOn);
  if (LowerPlayedVolumes(settings)) UpdateData(FALSE);
  if (inMemory) {
    KeepMidiFile(std::move(midi));
    return;
  }
  // A file cut short by a full disk is never played: the write, the flush and the close count.
  errno = 0;
  bool written = true;
  for (size_t i = 0; i < midi.count && written; ++i)
    written = std::fwrite(midi[i].data(), midi[i].size(), 1, file) == 1;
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

// The file plays a volume above 100 as 100: the field of a track that plays shows it too.
bool CNuvDlg::LowerPlayedVolumes(const MidiSettings& settings) {
  bool lowered = false;
  const auto lower = [&lowered](UINT& volume, bool plays) {
    if (plays && volume > 100) {
      volume = 100;
      lowered = true;
    }
  };
  lower(m_volume1, settings.program1 >= 0);
  lower(m_volume2, settings.program2 >= 0);
  lower(m_kudumVolume, settings.kudumOn);
  return lowered;
}
