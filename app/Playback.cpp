// Playback: the MIDI file just written goes to the sequencer, and the stop dialog waits while it
// plays. Closing the dialog closes the device, which stops the music; then the file is removed.
#include <cstdio>
#include <string>
#include <vector>

#include "PlayerDlg.h"
#include "app/NuvDlg.h"
#include "platform/mci/Mci.h"
#include "platform/os/TempFile.h"

// Returns 0 when the piece was played and the stop dialog closed, else the error code of the
// request that failed, or MCIERR_NO_AUDIO_OUTPUT when the sound stopped in the middle. Every path
// removes the file: it is ours alone, and nothing is left behind.
int CNuvDlg::PlayMidiFile(const char* path, const std::vector<unsigned char>* bytes) {
  MCI_OPEN_PARMS open = {};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = path;
  if (bytes) {
    open.lpElementData = bytes->data();
    open.dwElementSize = bytes->size();
  }
  MCIERROR error = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
  if (!error) {
    const MCIDEVICEID device = open.wDeviceID;
    MCI_STATUS_PARMS status = {};
    status.dwItem = MCI_SEQ_STATUS_PORT;
    error = mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
    if (!error) {
      MCI_PLAY_PARMS play = {};
      play.dwCallback = reinterpret_cast<DWORD_PTR>(m_hWnd);
      error = mciSendCommand(device, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    }
    // The music goes on by itself until the user closes the dialog, over or not, or the output fails.
    OutputFailure failure = OutputFailure::None;
    if (!error) {
      COkDlg stop(&m_renderer.timeline, m_playPosition);
      stop.DoModal();
      failure = GetSequencerProgress().failure;
    }
    mciSendCommand(device, MCI_CLOSE, 0, 0);
    if (failure != OutputFailure::None) {
      if (path) RemoveTempFile(path);
      ShowError(failure == OutputFailure::File ? IDS_NO_DISK : IDS_NO_DEVICE, IDS_PLAY_CAPTION);
      return static_cast<int>(MCIERR_NO_AUDIO_OUTPUT);
    }
  }
  if (path) RemoveTempFile(path);
  // A device that fails is said so, which one and why, rather than leaving the user waiting for
  // music that never comes.
  if (error) {
    char why[512];
    mciGetErrorString(error, why, sizeof why);
    ShowError((std::string(ResourceText(IDS_NO_DEVICE)) + why + "\n").c_str(), IDS_PLAY_CAPTION);
    return static_cast<int>(error);
  }
  return 0;
}
