// The audio export. What the synthesizer plays goes into the file as fast as the machine goes:
// rendered a period at a time, as FluidSynth's file renderer does, so that the samples are its
// samples, and written with libsndfile's conversion as it writes them, but many periods at once (a
// write of each period, as the file renderer makes, took a tenth of the export's time).
#include "WavExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "MidiEvents.h"
#include "SoundFontFiles.h"
#include "platform/os/SafeOutput.h"

namespace {

// After the last note-off a WAV rendering waits for the voices to end, at most kReleaseMs, then
// fades out over kFadeMs: the WAV ends within 1.5 s of its last note, the player's steps included.
constexpr int kReleaseMs = 1000;
constexpr int kFadeMs = 450;
constexpr int kPeriodsPerWrite = 256;
constexpr int kFrameBytes = 4;  // 16-bit stereo

// libsndfile's kind of each format but WAV, whose kind depends on the piece's length.
int SoundFileFormat(AudioFormat format) {
  switch (format) {
    case AudioFormat::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFormat::Vorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioFormat::Opus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case AudioFormat::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case AudioFormat::Wav: break;
  }
  return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

bool OpusTakesRate(double rate) {
  constexpr double kOpusRates[] = {8000, 12000, 16000, 24000, 48000};
  return std::find(std::begin(kOpusRates), std::end(kOpusRates), rate) != std::end(kOpusRates);
}

// libsndfile writes an MP3 file's tags as ID3 text in Latin-1, as it is given: UTF-8 would be read
// back as other letters. So they are given in Latin-1, Turkish letters it lacks as the letters
// without their marks.
std::string Latin1Text(const std::string& text) {
  constexpr struct {
    char32_t letter;
    char plain;
  } kPlainLetters[] = {{U'ğ', 'g'}, {U'Ğ', 'G'}, {U'ı', 'i'}, {U'İ', 'I'}, {U'ş', 's'}, {U'Ş', 'S'}};
  std::string latin1;
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 1;
    char32_t letter = length == 1 ? byte : byte & (0x7F >> length);
    bool whole = length == 1 || at + length <= text.size();
    for (int i = 1; whole && i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      whole = (next & 0xC0) == 0x80;
      letter = letter << 6 | (next & 0x3F);
    }
    at += whole ? length : 1;
    char shown = '?';
    if (whole && letter < 0x100) shown = static_cast<char>(letter);
    for (const auto& plain : kPlainLetters)
      if (whole && plain.letter == letter) shown = plain.plain;
    latin1 += shown;
  }
  return latin1;
}

}  // namespace

MCIERROR WavExport::Render(const char* midiPath, const char* wavPath, const AudioFileRequest& request,
                           WavProgress progress, void* context) {
  m_fileError = 0;
  m_request = &request;
  MidiTiming timing;
  if (MCIERROR error = ReadTiming(midiPath, &timing)) return error;
  m_division = timing.division;
  m_tempos = std::move(timing.tempos);
  std::string data;
  const bool read = ReadMidiFile(midiPath, &data);
  m_lastSound = read ? LastSoundTick(data) : -1;
  std::vector<int> presets;
  const bool known = read && MidiFilePresets(data, &presets);
  if (MCIERROR error = m_synth.LoadFluidSynth()) return error;
  if (MCIERROR error = m_synth.StartSynthesizer(known ? &presets : nullptr)) return error;
  m_gain = kDefaultGain;
  m_synth.CurrentGain(&m_gain);  // as the synthesizer has it: the fade at the end lowers it, and it comes back

  const FluidApi& fluid = m_synth.Fluid();
  m_periodSize = 64;
  m_sampleRate = 44100;
  fluid.fluid_settings_getint(m_synth.Settings(), "audio.period-size", &m_periodSize);
  fluid.fluid_settings_getnum(m_synth.Settings(), "synth.sample-rate", &m_sampleRate);
  m_periodSize = std::max(m_periodSize, 1);
  // Opus at the rate of its own nearest the usual ones, rendered so by the synthesizer: no samples
  // made up between the synthesizer's.
  m_rateChanged = false;
  MCIERROR error = 0;
  if (request.format == AudioFormat::Opus && !OpusTakesRate(m_sampleRate)) {
    m_rateChanged = m_synth.SetSampleRate(48000);
    if (m_rateChanged)
      m_sampleRate = 48000;
    else
      error = MCIERR_FILE_NOT_SAVED;
    if (error) m_fileError = ENOTSUP;  // a FluidSynth that cannot change its rate
  }
  if (!error) m_player = fluid.new_fluid_player(m_synth.Synth());
  if (!error) error = m_player ? m_synth.LoadSoundFileLibrary() : MCIERR_SEQUENCER_FAILED;
  if (!error) error = OpenFile(wavPath, read ? WavFramesAtMost(data, timing, m_sampleRate) : -1);
  if (!error &&
      (fluid.fluid_player_add(m_player, midiPath) != FLUID_OK || fluid.fluid_player_play(m_player) != FLUID_OK))
    error = MCIERR_SEQUENCER_FAILED;
  if (!error) error = RenderPeriods(progress, context);
  return Close(wavPath, error);
}

// A pipe or a device cannot be gone back to for the header's lengths once the sound is written:
// it gets the header of a file with both lengths unknown (0xFFFFFFFF), as streaming writers give
// it, and then the samples as a file holds them, written by libsndfile as headerless PCM.
MCIERROR WavExport::OpenStream(const char* wavPath, int sampleRate) {
  const int fd = open(wavPath, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    m_fileError = errno;
    return MCIERR_FILE_NOT_SAVED;
  }
  const std::array<unsigned char, kWavHeaderSize> header = StreamWavHeader(sampleRate);
  SF_INFO info = {};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  errno = 0;
  if (!WriteAll(fd, header.data(), header.size()) ||
      !(m_file = m_synth.SoundFile().sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE))) {
    m_fileError = errno ? errno : EIO;
    close(fd);
    return MCIERR_FILE_NOT_SAVED;
  }
  return 0;
}

// The formats that encode: into a file or, but MP3, into a pipe or a device as they stream, with
// their tags and quality before the first sample.
MCIERROR WavExport::OpenEncoded(const char* path, bool stream, SF_INFO& info) {
  const SoundFileApi& soundFile = m_synth.SoundFile();
  info.format = SoundFileFormat(m_request->format);
  if (stream && !AudioFormatOf(m_request->format).streams) {
    m_fileError = ESPIPE;  // its length goes at its start once the sound is done
    return MCIERR_FILE_NOT_SAVED;
  }
  errno = 0;
  if (stream) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0 && !(m_file = soundFile.sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE))) close(fd);
  } else {
    m_file = soundFile.sf_open(path, SFM_WRITE, &info);
  }
  if (!m_file) {
    m_fileError = errno ? errno : EIO;
    return MCIERR_FILE_NOT_SAVED;
  }
  SetTags();
  double quality = m_request->quality;
  if (quality >= 0)
    soundFile.sf_command(
        m_file, m_request->format == AudioFormat::Flac ? SFC_SET_COMPRESSION_LEVEL : SFC_SET_VBR_ENCODING_QUALITY,
        &quality, sizeof quality);
  return 0;
}

// The piece's names, each where the format keeps it: WAV's INFO chunk, FLAC's and Ogg's comments,
// MP3's ID3 tag.
void WavExport::SetTags() {
  const struct {
    int kind;
    const std::string& text;
  } tags[] = {{SF_STR_TITLE, m_request->title},
              {SF_STR_ARTIST, m_request->artist},
              {SF_STR_GENRE, m_request->genre},
              {SF_STR_COMMENT, m_request->comment}};
  for (const auto& tag : tags)
    if (!tag.text.empty())
      m_synth.SoundFile().sf_set_string(
          m_file, tag.kind, (m_request->format == AudioFormat::Mp3 ? Latin1Text(tag.text) : tag.text).c_str());
}

MCIERROR WavExport::OpenFile(const char* wavPath, long long framesAtMost) {
  const SoundFileApi& soundFile = m_synth.SoundFile();
  SF_INFO info = {};
  info.samplerate = static_cast<int>(std::lround(m_sampleRate));
  info.channels = 2;
  const bool wav = m_request->format == AudioFormat::Wav;
  m_rf64 = wav && NeedsRf64(framesAtMost);
  m_bytes = 0;
  info.format = (m_rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  struct stat kind = {};
  errno = 0;
  const bool stream = stat(wavPath, &kind) == 0 && !S_ISREG(kind.st_mode);
  m_lengthsLimited = wav && !m_rf64 && !stream;
  if (!wav) {
    if (MCIERROR error = OpenEncoded(wavPath, stream, info)) return error;
  } else if (stream) {
    if (MCIERROR error = OpenStream(wavPath, info.samplerate)) return error;
  } else if (!(m_file = soundFile.sf_open(wavPath, SFM_WRITE, &info))) {
    m_fileError = errno ? errno : EIO;  // the WAV file could not be opened, or its header not written
    return MCIERR_FILE_NOT_SAVED;
  } else {
    SetTags();
  }
  // Samples beyond full scale are clipped, not wrapped round; the synthesizer's are -1 to 1.
  soundFile.sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  soundFile.sf_command(m_file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return 0;
}

MCIERROR WavExport::WriteBuffered() {
  const sf_count_t frames = static_cast<sf_count_t>(m_buffered) * m_periodSize;
  m_buffered = 0;
  // A piece longer than its timing told (a foreign file whose tempo slows) is not written past
  // WAV's lengths into a file whose header cannot say them.
  m_bytes += static_cast<unsigned long long>(frames) * kFrameBytes;
  if (m_lengthsLimited && m_bytes + kWavHeaderSize > kWavMostBytes) {
    m_fileError = EFBIG;
    return MCIERR_FILE_NOT_SAVED;
  }
  errno = 0;
  if (m_synth.SoundFile().sf_writef_float(m_file, m_samples.data(), frames) == frames) return 0;
  m_fileError = errno ? errno : EIO;
  return MCIERR_FILE_NOT_SAVED;
}

// The file ends with a closing rest, and the player waits a while after the last track has ended:
// the WAV ends instead when the last note has died away, or a moment after its note-off when its
// voice lingers below hearing, faded out over a last half second that also lets the reverb ring.
MCIERROR WavExport::RenderPeriods(WavProgress progress, void* context) {
  const FluidApi& fluid = m_synth.Fluid();
  fluid_synth_t* synth = m_synth.Synth();
  m_samples.assign(2 * static_cast<size_t>(m_periodSize) * kPeriodsPerWrite, 0.0f);
  m_buffered = 0;
  const auto blocks = [&](int ms) { return static_cast<long long>(m_sampleRate * ms / 1000 / m_periodSize); };
  const long long releaseBlocks = blocks(kReleaseMs), fadeBlocks = std::max(blocks(kFadeMs), 1LL);
  long long afterBlocks = -1, fadeStart = -1;  // since the last note-off; since the fade began
  int block = 0;
  while (fluid.fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING) {
    if (afterBlocks < 0 && m_lastSound >= 0 && fluid.fluid_player_get_current_tick(m_player) > m_lastSound)
      afterBlocks = 0;
    if (afterBlocks >= 0) {
      if (fadeStart < 0 && (afterBlocks >= releaseBlocks || fluid.fluid_synth_get_active_voice_count(synth) == 0))
        fadeStart = afterBlocks;
      if (fadeStart >= 0) {
        const long long faded = afterBlocks - fadeStart;
        if (faded >= fadeBlocks) break;
        fluid.fluid_synth_set_gain(synth, static_cast<float>(m_gain * (fadeBlocks - faded) / fadeBlocks));
      }
      ++afterBlocks;
    }
    float* period = m_samples.data() + 2 * static_cast<size_t>(m_periodSize) * m_buffered;
    fluid.fluid_synth_write_float(synth, m_periodSize, period, 0, 2, period, 1, 2);
    if (++m_buffered == kPeriodsPerWrite)
      if (MCIERROR error = WriteBuffered()) return error;
    if (progress && ++block % 256 == 0 && m_division > 0) {
      // Through the tempo map; before the file's first tempo, at the player's.
      const long long quarterMicros = fluid.fluid_player_get_midi_tempo(m_player);
      const int total = fluid.fluid_player_get_total_ticks(m_player);
      const int tick = std::min(fluid.fluid_player_get_current_tick(m_player), total);
      progress(TicksToMs(tick, m_tempos, quarterMicros, m_division),
               TicksToMs(total, m_tempos, quarterMicros, m_division), context);
    }
  }
  return m_buffered > 0 ? WriteBuffered() : 0;
}

// Closing writes the header's lengths; the synthesizer is left silent, at its gain.
MCIERROR WavExport::Close(const char* wavPath, MCIERROR error) {
  errno = 0;
  if (m_file && m_synth.SoundFile().sf_close(m_file) != 0 && !error) {
    m_fileError = errno ? errno : EIO;
    error = MCIERR_FILE_NOT_SAVED;
  }
  if (m_player) m_synth.Fluid().delete_fluid_player(m_player);
  if (!error && m_file && m_request->format == AudioFormat::Wav && !WavFileIsWhole(wavPath)) {
    m_fileError = ENOSPC;  // what leaves a closed file short of its header: the disk ran full
    error = MCIERR_FILE_NOT_SAVED;
  }
  m_file = nullptr;
  m_player = nullptr;
  if (m_rateChanged) {
    double rate = 44100;
    m_synth.Fluid().fluid_settings_getnum(m_synth.Settings(), "synth.sample-rate", &rate);
    m_synth.SetSampleRate(rate);
    m_rateChanged = false;
  }
  m_synth.Silence();
  m_synth.Fluid().fluid_synth_set_gain(m_synth.Synth(), static_cast<float>(m_gain));
  return error;
}

long long WavFramesAtMost(const std::string& data, const MidiTiming& timing, double sampleRate) {
  const long long lastSound = LastSoundTick(data);
  if (timing.division <= 0 || lastSound < 0) return -1;
  const long long quarterMicros = timing.quarterMicros > 0 ? timing.quarterMicros : 500000;
  // To the last sound, then the release and the fade, and a second more for the player's steps.
  const double seconds =
      static_cast<double>(lastSound) * quarterMicros / timing.division / 1e6 + (kReleaseMs + kFadeMs + 1000) / 1000.0;
  return static_cast<long long>(std::ceil(seconds * sampleRate));
}

bool NeedsRf64(long long frames) {
  return frames >= 0 && static_cast<unsigned long long>(frames) * kFrameBytes + kWavHeaderSize > kWavMostBytes;
}

std::array<unsigned char, kWavHeaderSize> StreamWavHeader(int sampleRate) {
  constexpr int kChannels = 2, kBytesPerSample = 2;
  std::array<unsigned char, kWavHeaderSize> header = {};
  size_t at = 0;
  const auto put = [&](unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at++] = static_cast<unsigned char>(value >> (8 * i));
  };
  const auto tag = [&](const char* four) {
    for (int i = 0; i < 4; ++i) header[at++] = static_cast<unsigned char>(four[i]);
  };
  tag("RIFF");
  put(kUnknownLength, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(kChannels, 2);
  put(static_cast<unsigned>(sampleRate), 4);
  put(static_cast<unsigned>(sampleRate) * kChannels * kBytesPerSample, 4);
  put(kChannels * kBytesPerSample, 2);
  put(8 * kBytesPerSample, 2);
  tag("data");
  put(kUnknownLength, 4);
  return header;
}

// A RIFF file's lengths, or an RF64 file's from its ds64 chunk, which stands first and says the
// lengths its 32-bit fields leave as 0xFFFFFFFF.
bool WavFileIsWhole(const char* path) {
  struct stat kind = {};
  if (stat(path, &kind) == 0 && !S_ISREG(kind.st_mode)) return true;
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  struct stat info = {};
  char header[12];
  bool whole = fstat(fileno(file), &info) == 0 && std::fread(header, 1, sizeof header, file) == sizeof header &&
               std::memcmp(header + 8, "WAVE", 4) == 0;
  const auto fileSize = static_cast<unsigned long long>(info.st_size);
  const bool rf64 = whole && std::memcmp(header, "RF64", 4) == 0;
  whole = whole && (rf64 || (std::memcmp(header, "RIFF", 4) == 0 && Little32(header + 4) + 8ull == fileSize));
  const auto little64 = [](const char* bytes) {
    return Little32(bytes) | static_cast<unsigned long long>(Little32(bytes + 4)) << 32;
  };
  bool data = false, lengths = !rf64;
  unsigned long long dataSize = 0;
  unsigned long long at = sizeof header;
  char chunk[8];
  while (whole && !data && std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
    unsigned long long size = Little32(chunk + 4);
    at += sizeof chunk;
    char ds64[16];
    if (rf64 && !lengths && std::memcmp(chunk, "ds64", 4) == 0 &&
        std::fread(ds64, 1, sizeof ds64, file) == sizeof ds64) {
      lengths = little64(ds64) + 8 == fileSize;
      dataSize = little64(ds64 + 8);
      whole = lengths;
    }
    data = std::memcmp(chunk, "data", 4) == 0;
    if (data && rf64 && size == kUnknownLength) size = dataSize;
    whole = whole && lengths && at + size <= fileSize;
    at += size + (size & 1);
    if (!data && std::fseek(file, static_cast<long>(at), SEEK_SET) != 0) whole = false;
  }
  std::fclose(file);
  return whole && data;
}
