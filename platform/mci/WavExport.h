// The WAV export: a MIDI file rendered through the synthesizer, with the SoundFont of the setting,
// into a WAV file as fast as the machine allows, ending as the last note dies away.
#pragma once

#include <sndfile.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Mci.h"
#include "Synthesizer.h"

// Whether a closed WAV file holds all it says: the RIFF size is the file's, and the data chunk
// ends within it. A writer that ran out of room may have closed with a header written beforehand.
// A device or a pipe keeps nothing to be read back: what went to it went.
bool WavFileIsWhole(const char* path);

// The 44 bytes that begin a WAV stream of 16-bit stereo PCM at `sampleRate` written where it cannot
// be sought back to (a pipe, a device): the RIFF and data lengths unknown, kUnknownLength.
constexpr size_t kWavHeaderSize = 44;
constexpr unsigned kUnknownLength = 0xFFFFFFFFu;
std::array<unsigned char, kWavHeaderSize> StreamWavHeader(int sampleRate);

class WavExport {
 public:
  // `fileError` gets the errno of the WAV file when it could not be written, 0 when it could.
  WavExport(Synthesizer& synth, int& fileError) : m_synth(synth), m_fileError(fileError) {}
  // As RenderWavFile (Mci.h); the sequencer must not be open meanwhile.
  MCIERROR Render(const char* midiPath, const char* wavPath, WavProgress progress, void* context);

 private:
  MCIERROR OpenFile(const char* wavPath);
  MCIERROR OpenStream(const char* wavPath, int sampleRate);
  MCIERROR RenderPeriods(WavProgress progress, void* context);
  MCIERROR Close(const char* wavPath, MCIERROR error);
  MCIERROR WriteBuffered();

  Synthesizer& m_synth;
  int& m_fileError;
  // The export under way.
  fluid_player_t* m_player = nullptr;
  SNDFILE* m_file = nullptr;
  int m_division = 0;
  long long m_lastSound = -1;  // -1: a file we cannot walk plays to its end
  double m_gain = 0;
  int m_periodSize = 64;
  double m_sampleRate = 44100;
  std::vector<float> m_samples;
  int m_buffered = 0;  // periods rendered into m_samples, not written yet
};
