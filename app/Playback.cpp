// Playback: the MIDI file just written goes to the output the dialog's owner chose, and the stop
// dialog waits while it plays. Closing the dialog closes the device, which stops the music; then
// the file is removed. An output that plays nothing (a file, memory) takes the file as the
// sequencer would have, and the stop dialog closes at its first look.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PlayerDlg.h"
#include "app/NuvDlg.h"
#include "platform/mci/Mci.h"
#include "platform/os/SafeOutput.h"
#include "platform/os/TempFile.h"

namespace {

// The file at `from` written whole to `to`, fresh beside it and renamed into place: 0, or the errno
// of what failed.
int CopyMidiFile(const char* from, const std::string& to) {
  FILE* in = std::fopen(from, "rb");
  if (!in) return errno ? errno : EIO;
  SafeOutput out;
  int error = out.Begin(to) ? 0 : out.Error();
  char buffer[8192];
  size_t got;
  while (!error && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    if (!out.Write(buffer, got)) error = out.Error();
  if (!error && std::ferror(in)) error = EIO;
  std::fclose(in);
  if (!error && !out.Commit()) error = out.Error();
  return error;
}

// The bytes of the file at `path` into `bytes`: 0, or the errno of what failed.
int ReadWholeFile(const char* path, std::vector<unsigned char>* bytes) {
  FILE* in = std::fopen(path, "rb");
  if (!in) return errno ? errno : EIO;
  unsigned char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
  const int error = std::ferror(in) ? EIO : 0;
  std::fclose(in);
  return error;
}

// The text of each fault of the sequencer.
UINT SequencerFaultText(SequencerFault fault) {
  switch (fault) {
    case SequencerFault::Library: return IDS_SEQ_NO_LIBRARY;
    case SequencerFault::Synthesizer: return IDS_SEQ_NO_SYNTHESIZER;
    case SequencerFault::SoundFont: return IDS_SEQ_NO_SOUNDFONT;
    case SequencerFault::AudioOutput: return IDS_SEQ_NO_AUDIO_OUTPUT;
    case SequencerFault::Player: return IDS_SEQ_NOT_PLAYED;
    case SequencerFault::FileNotRead: return IDS_SEQ_NOT_READ;
    case SequencerFault::InvalidFile: return IDS_SEQ_INVALID_FILE;
    case SequencerFault::FileNotSaved: return IDS_SEQ_NOT_SAVED;
    case SequencerFault::DeviceOpen: return IDS_SEQ_OPEN_ALREADY;
    case SequencerFault::Gain: return IDS_SEQ_NO_GAIN;
    case SequencerFault::Other: break;
  }
  return IDS_SEQ_OTHER;
}

// Why, in the library's word or in ours.
std::string WhyText(const SequencerFailure& failure) {
  switch (failure.ownWhy) {
    case SequencerWhy::Library: break;
    case SequencerWhy::NoSuchDriver: return ResourceText(IDS_SEQ_NO_SUCH_DRIVER);
    case SequencerWhy::Stuck: return ResourceText(IDS_SEQ_STUCK);
    case SequencerWhy::NoReader:
    case SequencerWhy::NoFileBeside: {
      // Filled by hand: a path may be longer than wsprintf's room.
      const bool pipe = failure.ownWhy == SequencerWhy::NoReader;
      std::string text = ResourceText(pipe ? IDS_SEQ_NO_READER : IDS_SEQ_NO_FILE_BESIDE);
      const std::string parts[] = {failure.besideFile, SystemReason(failure.besideError)};
      size_t at = 0;
      for (const std::string& part : parts)
        if ((at = text.find("%s", at)) != std::string::npos) {
          text.replace(at, 2, part);
          at += part.size();
        }
      return text;
    }
  }
  return failure.why;
}

}  // namespace

// Returns 0 when the piece was played and the stop dialog closed, else the error code of the
// request that failed, or MCIERR_NO_AUDIO_OUTPUT when the sound stopped in the middle. Every path
// removes the file: it is ours alone, and nothing is left behind.
int CNuvDlg::PlayMidiFile(const char* path) {
  if (m_playOutput.kind != PlayOutput::Kind::Sequencer) return HandOverMidiFile(path);
  MCI_OPEN_PARMS open = {};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = path;
  // The practice player's span, speed, mutes and beats are the sequencer's before it opens: the
  // player takes the beats with the file, before its sound starts. A click on the score window's
  // page plays from its bar instead of the span's first.
  const PracticeSpan kept = m_practice.Span();
  if (m_playPosition) m_practice.SetPosition(m_playPosition);
  const int from =
      m_startWrittenBar < 0 ? 0 : m_scoreEngraver.Written().PlayedBar(m_renderer.timeline, m_startWrittenBar);
  if (from > 0) m_practice.SetSpan({from, 0, 1, 0});
  m_practice.Begin(m_renderer.timeline, m_score.note.meterNum, m_score.note.meterDen);
  MCIERROR error = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
  std::optional<SequencerFailure> playFailure;
  if (error) {
    m_practice.End();
    m_practice.SetSpan(kept);
  }
  if (!error) {
    const MCIDEVICEID device = open.wDeviceID;
    MCI_STATUS_PARMS status = {};
    status.dwItem = MCI_SEQ_STATUS_PORT;
    error = mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
    if (!error) {
      MCI_PLAY_PARMS play = {};
      play.dwCallback = reinterpret_cast<DWORD_PTR>(m_hWnd);
      error = mciSendCommand(device, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
      // Why, as the sequencer says it before the device is closed (the file driver starts here).
      if (error) playFailure = GetSequencerFailure(error);
    }
    // The music goes on by itself until the user closes the dialog, over or not, or the output fails.
    OutputFailure failure = OutputFailure::None;
    SequencerFailure stuck;
    if (!error) {
      COkDlg stop(&m_renderer.timeline, m_playPosition);
      stop.SetPractice(&m_practice);
      BeginScoreFollow();
      stop.DoModal();
      EndScoreFollow();
      failure = GetSequencerProgress().failure;
      if (failure == OutputFailure::Stuck) stuck = GetSequencerFailure(MCIERR_NO_AUDIO_OUTPUT);
    }
    m_practice.End();
    m_practice.SetSpan(kept);
    mciSendCommand(device, MCI_CLOSE, 0, 0);
    if (failure != OutputFailure::None) {
      RemoveTempFile(path);
      // A device that stopped taking the sound is named, as one that would not start.
      if (failure == OutputFailure::Stuck)
        ShowPlayFault(SequencerFailureText(stuck));
      else
        ShowError(failure == OutputFailure::File ? IDS_NO_DISK : IDS_NO_DEVICE, IDS_PLAY_CAPTION);
      return static_cast<int>(MCIERR_NO_AUDIO_OUTPUT);
    }
  }
  RemoveTempFile(path);
  // A device that fails is said so, which one and why, rather than leaving the user waiting for
  // music that never comes.
  if (error) ShowPlayFault(SequencerFailureText(playFailure ? *playFailure : GetSequencerFailure(error)));
  return static_cast<int>(error);
}

// The file to an output that plays nothing: copied to a file output's file, or read into memory. A
// file that cannot be written is said as a device that fails to.
int CNuvDlg::HandOverMidiFile(const char* path) {
  int fileError = 0;
  if (m_playOutput.kind == PlayOutput::Kind::File) {
    fileError = m_playOutput.fileError = CopyMidiFile(path, m_playOutput.path);
  } else {
    MidiFilePieces& midi = m_playOutput.midi;
    midi.own.clear();
    midi.count = 0;
    fileError = ReadWholeFile(path, &midi.own);
    if (!midi.own.empty()) midi.pieces[midi.count++] = {nullptr, 0, midi.own.size()};
  }
  if (!fileError) {
    COkDlg stop(&m_renderer.timeline, m_playPosition);
    BeginScoreFollow();
    stop.DoModal();
    EndScoreFollow();
  }
  RemoveTempFile(path);
  if (!fileError) return 0;
  SequencerFailure failure;
  failure.fault = SequencerFault::FileNotSaved;
  ShowPlayFault(SequencerFailureText(failure));
  return static_cast<int>(MCIERR_FILE_NOT_SAVED);
}

void CNuvDlg::KeepMidiFile(MidiFilePieces midi) {
  m_playOutput.midi = std::move(midi);
  COkDlg stop(&m_renderer.timeline, m_playPosition);
  stop.DoModal();
}

std::string SequencerFailureText(const SequencerFailure& failure) {
  std::string text = ResourceText(SequencerFaultText(failure.fault));
  if (!failure.device.empty()) text += ": \"" + failure.device + "\"";
  if (const std::string why = WhyText(failure); !why.empty()) text += " (" + why + ")";
  // As much of it as a line of the message box is given.
  constexpr size_t kMostBytes = 511;
  if (text.size() > kMostBytes) text.resize(kMostBytes);
  return text;
}

void CNuvDlg::ShowPlayFault(const std::string& why) {
  ShowError((std::string(ResourceText(IDS_NO_DEVICE)) + why + "\n").c_str(), IDS_PLAY_CAPTION);
}
