#include "Midi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "NoteText.h"

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

std::string Vlq(int value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) > 0) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

std::string Hex(const unsigned char* bytes, int count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::vector<Chunk> Chunks(const std::string& file) {
  std::vector<Chunk> chunks;
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(file[at + i]); };
    const size_t length = size_t{byte(4)} << 24 | size_t{byte(5)} << 16 | size_t{byte(6)} << 8 | byte(7);
    if (at + 8 + length > file.size()) {
      ADD_FAILURE() << "chunk at " << at << " runs past the end";
      break;
    }
    chunks.push_back({file.substr(at, 4), file.substr(at + 8, length)});
    at += 8 + length;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
  return chunks;
}

std::vector<TrackEvent> DecodeTrack(const std::string& body) {
  std::vector<TrackEvent> events;
  size_t at = 0;
  long time = 0;
  const auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(body[i])); };
  while (at < body.size()) {
    int delta = 0, groups = 0;
    for (;;) {
      if (at >= body.size() || ++groups > 4) {
        ADD_FAILURE() << "delta at " << at << " is cut off or longer than four bytes";
        return events;
      }
      const int b = byte(at++);
      delta = delta << 7 | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    time += delta;
    if (at >= body.size()) {
      ADD_FAILURE() << "a delta without its event at " << at;
      return events;
    }
    TrackEvent event{time, delta, byte(at++)};
    if (event.status == 0xFF) {
      if (at + 2 > body.size()) {
        ADD_FAILURE() << "meta event cut off";
        return events;
      }
      event.data1 = byte(at++);
      const int length = byte(at++);
      if (at + length > body.size()) {
        ADD_FAILURE() << "meta event's data cut off";
        return events;
      }
      for (int i = 0; i < length && length <= 4; ++i) event.metaValue = event.metaValue << 8 | byte(at + i);
      at += length;
    } else if (event.status >= 0x80 && event.status <= 0xEF) {
      const int kind = event.status & 0xF0;
      const int size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
      if (at + size > body.size()) {
        ADD_FAILURE() << "channel event cut off";
        return events;
      }
      for (int i = 0; i < size; ++i)
        if (byte(at + i) > 127) ADD_FAILURE() << "data byte above 127 at " << at + i;
      if (kind == 0xE0) {
        event.data1Lsb = byte(at);
        event.data2 = byte(at + 1);
      } else {
        event.data1 = byte(at);
        if (size == 2) event.data2 = byte(at + 1);
      }
      at += size;
    } else {
      ADD_FAILURE() << "status byte " << event.status << " at " << at - 1 << " (running status is never used)";
      return events;
    }
    events.push_back(event);
  }
  if (events.empty() || events.back().status != 0xFF || events.back().data1 != 0x2F)
    ADD_FAILURE() << "the track does not end with End of Track";
  return events;
}

std::vector<TempoEvent> TempoEvents(const std::string& file) {
  std::vector<TempoEvent> tempos;
  const std::vector<Chunk> chunks = Chunks(file);
  if (chunks.size() < 2 || chunks[1].type != "MTrk") {
    ADD_FAILURE() << "no first track";
    return tempos;
  }
  for (const TrackEvent& event : DecodeTrack(chunks[1].body))
    if (event.status == 0xFF && event.data1 == 0x51) tempos.push_back({event.time, event.metaValue});
  return tempos;
}

void PrintTo(const TempoEvent& tempo, std::ostream* out) {
  *out << "{" << tempo.tick << ", " << tempo.quarterMicros << "}";
}

namespace {

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) {
    const size_t first = field.find_first_not_of(' ');
    fields.push_back(first == std::string::npos ? "" : field.substr(first));
  }
  return fields;
}

}  // namespace

Csv ReadWithMidicsv(const std::string& path) {
  Csv csv;
  FILE* pipe = popen(("midicsv '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return csv;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) csv.output.append(buffer, got);
  csv.ok = pclose(pipe) == 0;
  std::stringstream lines(csv.output);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = SplitCsv(line);
    if (fields.size() < 3) continue;
    const int track = std::atoi(fields[0].c_str());
    const std::string& type = fields[2];
    const std::vector<std::string> args(fields.begin() + 3, fields.end());
    if (type == "Header") csv.header = args;
    if (type == "Tempo" && !args.empty()) {
      if (csv.tempo.empty()) csv.tempo = args;
      csv.tempos.push_back({std::atol(fields[1].c_str()), std::atol(args[0].c_str())});
    }
    if (type == "Time_signature") csv.timeSignature = args;
    if (type == "Start_track") csv.tracks.emplace_back();
    if (track < 1 || track > static_cast<int>(csv.tracks.size())) continue;
    CsvTrack& summary = csv.tracks[track - 1];
    if (type == "Program_c") {
      summary.channel = std::atoi(args[0].c_str());
      summary.program = std::atoi(args[1].c_str());
    }
    if (type == "Control_c" && args[1] == "7") summary.volume = std::atoi(args[2].c_str());
    if (type == "Note_on_c" && args[2] != "0") ++summary.notes;
  }
  return csv;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
  const char* old = std::getenv(name);
  m_had = old != nullptr;
  if (old) m_old = old;
  Set(value);
}

ScopedEnv::~ScopedEnv() { Set(m_had ? m_old.c_str() : nullptr); }

void ScopedEnv::Set(const char* value) {
  if (value)
    setenv(m_name, value, 1);
  else
    unsetenv(m_name);
}

double Wav::Seconds() const { return ok ? static_cast<double>(data.size()) / (rate * channels * bits / 8) : 0; }

int Wav::Peak(double from, double to) const {
  if (!ok || bits != 16) return 0;
  const size_t frame = static_cast<size_t>(channels) * 2;
  const size_t end = std::min(data.size() / frame, static_cast<size_t>(to * rate));
  int peak = 0;
  for (size_t i = static_cast<size_t>(from * rate); i < end; ++i)
    for (int c = 0; c < channels; ++c) {
      int16_t sample;
      std::memcpy(&sample, data.data() + i * frame + c * 2, 2);
      peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
  return peak;
}

Wav ReadWav(const std::string& path) {
  Wav wav;
  const std::string file = ReadFileBytes(path);
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0) return wav;
  const auto number = [&](size_t at, int size) {
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
    return value;
  };
  for (size_t at = 12; at + 8 <= file.size();) {
    const std::string id = file.substr(at, 4);
    const size_t size = number(at + 4, 4);
    if (id == "fmt " && at + 24 <= file.size()) {
      wav.channels = static_cast<int>(number(at + 10, 2));
      wav.rate = static_cast<int>(number(at + 12, 4));
      wav.bits = static_cast<int>(number(at + 22, 2));
    } else if (id == "data") {
      wav.data = file.substr(at + 8, std::min(size, file.size() - at - 8));
      wav.ok = wav.rate > 0 && wav.channels > 0 && wav.bits > 0;
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

std::vector<MelodyNote> MelodyNotes(const std::vector<TrackEvent>& events) {
  std::vector<MelodyNote> notes;
  for (size_t i = 0; i < events.size(); ++i) {
    if ((events[i].status & 0xF0) != 0xE0) continue;
    if (i + 2 >= events.size()) {
      ADD_FAILURE() << "a pitch bend without its note";
      break;
    }
    const TrackEvent& start = events[i + 1];
    const TrackEvent& end = events[i + 2];
    EXPECT_EQ(events[i].delta, 0) << "note " << notes.size();
    EXPECT_EQ(end.status & 0xF0, 0x80) << "note " << notes.size();
    const bool rest = (start.status & 0xF0) == 0x80;
    notes.push_back({rest ? 0 : start.data1, events[i].data2, start.delta, start.delta + end.delta, start.data2});
    i += 2;
  }
  return notes;
}

std::vector<KudumStroke> KudumStrokes(const std::vector<TrackEvent>& events) {
  std::vector<KudumStroke> strokes;
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    if (events[i].status != 0x99) continue;
    EXPECT_EQ(events[i + 1].status, 0x89);
    strokes.push_back({events[i].data1, events[i].data2, events[i].delta, events[i].delta + events[i + 1].delta});
    ++i;
  }
  return strokes;
}

long TotalTicks(const std::vector<MelodyNote>& notes) {
  long total = 0;
  for (const MelodyNote& note : notes) total += note.ticks;
  return total;
}

long TotalTicks(const std::vector<KudumStroke>& strokes) {
  long total = 0;
  for (const KudumStroke& stroke : strokes) total += stroke.ticks;
  return total;
}

// `count` bars of four quarters, one on each of the four letters: "4d4r4m4f|" for "drmf".
std::string Bars(std::string_view letters, int count) {
  std::string bar;
  for (char letter : letters) bar += std::string("4") + letter;
  std::string text;
  for (int i = 0; i < count; ++i) text += bar + "|";
  return text;
}

int KeyOf(char letter) {
  constexpr std::string_view kLetters = "drmfsltu";
  constexpr std::array<int, 8> kKeys = {60, 62, 64, 65, 67, 69, 71, 72};
  return kKeys.at(kLetters.find(letter));
}

std::vector<int> Keys(const std::vector<MelodyNote>& notes) {
  std::vector<int> keys;
  for (const MelodyNote& note : notes) keys.push_back(note.key);
  return keys;
}

void AddKeys(std::vector<int>& keys, std::string_view letters, int bars) {
  for (int i = 0; i < bars; ++i)
    for (char letter : letters) keys.push_back(KeyOf(letter));
}
