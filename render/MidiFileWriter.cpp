// The MIDI file writer: the four event buffers become a Standard MIDI File, format 1, five tracks,
// 240 ticks per quarter note: the tempo track, the two instruments on channels 0 and 1, and the two
// kudüm tracks on the percussion channel. Here the selectors become programs and the volume fields
// channel volumes. All numbers in the file are big-endian.
#include <array>
#include <cstdint>
#include <cstdio>

#include "app/NuvDlg.h"
#include "platform/TempFile.h"

namespace {

constexpr const char* kPlayCaption = "Nuv: Nota nuv";
constexpr const char* kNoRoom = "Diskte ses kaydi icin yer yok.\n";

// General MIDI programs, 0-based as written in the Program Change event, per instrument entry.
// The two pianos share one; "(pes)" plays an octave lower, which is what tells them apart.
constexpr std::array<int, 10> kInstrument1Programs = {0, 0, 7, 13, 25, 26, 33, 46, 104, 105};
constexpr std::array<int, 10> kInstrument2Programs = {40, 42, 77, 75, 73, 71, 66, 56, 21, 19};

// The metronomes whose quarter note fits the three bytes of Set Tempo as 60000000 / metronome.
constexpr UINT kMinTempo = 4;
constexpr UINT kMaxTempo = 60000000;

// The opening events and End of Track around a track's data.
constexpr int kTrackOverhead = 11;
constexpr int kOpeningSize = 15;
constexpr unsigned char kEndOfTrack[4] = {0x00, 0xFF, 0x2F, 0x00};

// Byte offsets of the variable parts.
constexpr int kTempoAt = 26;
constexpr int kMeterAt = 33;
constexpr int kLengthAt = 4;
constexpr int kProgramAt = 10;
constexpr int kVolumeAt = 14;

int DenominatorCode(int meterDen) {
  switch (meterDen) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 4;
  }
}

// A track's opening as a track that stays empty has it: no data, program 0, volume 80.
std::array<unsigned char, kOpeningSize> EmptyOpening(int channel) {
  const auto c = static_cast<unsigned char>(channel);
  return {'M',
          'T',
          'r',
          'k',
          0x00,
          0x00,
          0x00,
          0x0B,
          0x00,
          static_cast<unsigned char>(0xC0 | c),
          0x00,
          0x00,
          static_cast<unsigned char>(0xB0 | c),
          0x07,
          0x50};
}

// Fills in a track opening for a track that plays.
void SetPlaying(std::array<unsigned char, kOpeningSize>& opening, int dataLength, int program, UINT volume) {
  // All four bytes of the length: a track of a long piece passes 65535 bytes.
  const auto length = static_cast<std::uint32_t>(dataLength + kTrackOverhead);
  for (int i = 0; i < 4; ++i) opening[kLengthAt + i] = static_cast<unsigned char>(length >> (24 - 8 * i) & 0xFF);
  opening[kProgramAt] = static_cast<unsigned char>(program);
  opening[kVolumeAt] = static_cast<unsigned char>(volume * 127 / 100);
}

// False when a write fell short.
bool WriteTrack(FILE* file, const std::array<unsigned char, kOpeningSize>& opening, const unsigned char* data,
                int dataLength, bool plays) {
  bool ok = std::fwrite(opening.data(), kOpeningSize, 1, file) == 1;
  if (plays && dataLength > 0) ok = std::fwrite(data, static_cast<size_t>(dataLength), 1, file) == 1 && ok;
  return std::fwrite(kEndOfTrack, sizeof kEndOfTrack, 1, file) == 1 && ok;
}

bool InstrumentPlays(int selection) { return selection >= 0 && selection <= 9; }

}  // namespace

void CNuvDlg::WriteMidiFile() {
  // A fresh file of our own: a fixed name in a shared folder could be another user's file.
  char path[kTempPathSize];
  FILE* file = CreateTempFile(path, ".mid");
  if (!file) {
    MessageBox(kNoRoom, kPlayCaption, MB_ICONERROR);
    return;
  }
  UpdateData(TRUE);  // a failed validation has shown its message; the members keep what it left
  // Outside this range the quotient does not fit the tempo bytes, or there is none at all.
  if (m_tempo1 < kMinTempo || m_tempo1 > kMaxTempo) {
    std::fclose(file);
    RemoveTempFile(path);
    MessageBox("Metronom 4 ile 60000000 arasinda olmali.\n", kPlayCaption, MB_ICONERROR);
    return;
  }

  unsigned char header[41] = {
      'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x05, 0x00, 0xF0,  // format 1, 5 tracks, 240
      'M',  'T',  'r',  'k',  0x00, 0x00, 0x00, 0x13,                                      // 19 bytes
      0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00,                                            // Set Tempo
      0x00, 0xFF, 0x58, 0x04, 0x00, 0x00, 0x18, 0x08,                                      // Time Signature
      0x00, 0xFF, 0x2F, 0x00,                                                              // End of Track
  };
  const UINT quarterMicros = 60000000u / m_tempo1;
  header[kTempoAt] = static_cast<unsigned char>(quarterMicros >> 16 & 0xFF);
  header[kTempoAt + 1] = static_cast<unsigned char>(quarterMicros >> 8 & 0xFF);
  header[kTempoAt + 2] = static_cast<unsigned char>(quarterMicros & 0xFF);
  header[kMeterAt] = static_cast<unsigned char>(m_meterNum & 0xFF);
  header[kMeterAt + 1] = static_cast<unsigned char>(DenominatorCode(m_meterDen));

  std::array<unsigned char, kOpeningSize> instrument1 = EmptyOpening(0), instrument2 = EmptyOpening(1),
                                          kudum2 = EmptyOpening(9), kudum3 = EmptyOpening(9);

  const int instrument1Sel = m_cmbInstrument1.GetCurSel();
  const int instrument2Sel = m_cmbInstrument2.GetCurSel();
  const int usul1Sel = m_cmbUsul1.GetCurSel();
  const int usul2Sel = m_cmbUsul2.GetCurSel();
  const int usul1Count = m_cmbUsul1.GetCount();
  const int usul2Count = m_cmbUsul2.GetCount();

  // The last entry of each usul list is "Kudüm yok"; the second list counts only when the piece
  // has a second usul.
  bool kudumOn = usul1Sel < usul1Count - 1;
  if (m_usul2 >= 0 && usul2Sel >= usul2Count - 1) kudumOn = false;
  m_timeline.SetKudumHeard(kudumOn);

  // A selector with no current entry (the user typed into it) has no program: its track stays
  // empty, as with "saz yok".
  const bool instrument1On = InstrumentPlays(instrument1Sel);
  const bool instrument2On = InstrumentPlays(instrument2Sel);
  // A volume above 100 is lowered to 100, here and in its field, before it is used.
  const auto lowered = [this](UINT& volume) {
    if (volume > 100) {
      volume = 100;
      UpdateData(FALSE);
    }
    return volume;
  };
  if (instrument1On) SetPlaying(instrument1, m_melodyLen, kInstrument1Programs[instrument1Sel], lowered(m_volume1));
  if (instrument2On) SetPlaying(instrument2, m_melodyLen, kInstrument2Programs[instrument2Sel], lowered(m_volume2));
  // Buffer 2 can end a byte before buffer 3, so each kudüm track has its own length.
  if (kudumOn) {
    SetPlaying(kudum2, m_kudumLen2, 0, lowered(m_kudumVolume));
    SetPlaying(kudum3, m_kudumLen, 0, m_kudumVolume);
  }

  // A file cut short by a full disk is never played: every write, the flush and the close count.
  bool written = std::fwrite(header, sizeof header, 1, file) == 1;
  written = WriteTrack(file, instrument1, m_trackBuf[0], m_melodyLen, instrument1On) && written;
  written = WriteTrack(file, instrument2, m_trackBuf[1], m_melodyLen, instrument2On) && written;
  written = WriteTrack(file, kudum2, m_trackBuf[2], m_kudumLen2, kudumOn) && written;
  written = WriteTrack(file, kudum3, m_trackBuf[3], m_kudumLen, kudumOn) && written;
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written) {
    RemoveTempFile(path);
    MessageBox(kNoRoom, kPlayCaption, MB_ICONERROR);
    return;
  }

  PlayMidiFile(path);
}
