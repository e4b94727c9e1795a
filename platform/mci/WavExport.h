// The audio export: a MIDI file rendered through the synthesizer, with the SoundFont of the setting,
// into a WAV, FLAC, Ogg Vorbis, Opus or MP3 file as fast as the machine allows, ending as the last
// note dies away.
#pragma once

#include <sndfile.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Mci.h"
#include "MidiEvents.h"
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

// WAV's lengths have 32 bits: past kWavMostBytes a file is written as RF64, WAV with lengths of 64
// bits, which libsndfile, sox and the usual editors read. Chosen before the first sample from the
// piece's length, so that every file within the limit is the WAV it always was.
constexpr unsigned long long kWavMostBytes = 0xFFFFFFFFull;
// The frames a rendering of the MIDI file `data`, of `timing`, makes at `sampleRate` at most: to its
// last sound at the tempo it opens with (as our files keep it), and the release and fade after it;
// -1 when the file does not tell (SMPTE time, a file that cannot be walked).
long long WavFramesAtMost(const std::string& data, const MidiTiming& timing, double sampleRate);
// Whether a file of `frames` of 16-bit stereo is past WAV's lengths, and is written as RF64.
bool NeedsRf64(long long frames);

class WavExport {
 public:
  // `fileError` gets the errno of the WAV file when it could not be written, 0 when it could.
  WavExport(Synthesizer& synth, int& fileError) : m_synth(synth), m_fileError(fileError) {}
  // As RenderAudioFile (Mci.h); the sequencer must not be open meanwhile.
  MCIERROR Render(const char* midiPath, const char* path, const AudioFileRequest& request, WavProgress progress,
                  void* context);

 private:
  MCIERROR OpenFile(const char* wavPath, long long framesAtMost);
  MCIERROR OpenStream(const char* wavPath, int sampleRate);
  MCIERROR OpenEncoded(const char* path, bool stream, SF_INFO& info);
  void SetTags();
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
  // The file's tempo map, which the progress follows.
  std::vector<TempoChange> m_tempos;
  double m_gain = 0;
  int m_periodSize = 64;
  double m_sampleRate = 44100;
  std::vector<float> m_samples;
  int m_buffered = 0;  // periods rendered into m_samples, not written yet
  const AudioFileRequest* m_request = nullptr;
  bool m_rateChanged = false;  // for Opus, from the settings' rate; set back at the close
  bool m_rf64 = false;
  bool m_lengthsLimited = true;    // a WAV file's, not RF64's nor a stream's
  unsigned long long m_bytes = 0;  // of samples written
};
