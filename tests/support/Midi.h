// Reading what the program writes and plays: MIDI bytes and chunks, a decoder of track events that
// checks them as it goes, midicsv's reading of a file, WAV files; and settings changed for one test.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

std::string Bytes(std::initializer_list<int> values);
std::string Vlq(int value);                              // a variable-length quantity
std::string Hex(const unsigned char* bytes, int count);  // "06 99 2D", for messages

struct Chunk {
  std::string type;
  std::string body;
};
// The chunks of a file; fails the test when a length does not match what follows.
std::vector<Chunk> Chunks(const std::string& file);

// One event of a track, with its time from the track's start.
struct TrackEvent {
  long time;
  int delta;
  int status;          // 0x80..0xEF for channel events, 0xFF for meta events
  int data1 = 0;       // key, controller, program, or the meta type
  int data2 = 0;       // velocity, value, bend MSB
  int data1Lsb = 0;    // pitch bend: its least significant byte
  long metaValue = 0;  // a meta event of up to four data bytes: they as one big-endian number
};
// Decodes a track chunk's body; fails the test on a malformed delta or event, running status, data
// bytes above 127, or a missing End of Track at its end.
std::vector<TrackEvent> DecodeTrack(const std::string& body);

// The Set Tempo events of a file's first track: where each stands, and its microseconds a quarter.
struct TempoEvent {
  long tick;
  long quarterMicros;
  bool operator==(const TempoEvent&) const = default;
};
std::vector<TempoEvent> TempoEvents(const std::string& file);
void PrintTo(const TempoEvent& tempo, std::ostream* out);

// The notes of a melody track and the strokes of a kudüm track, as they sound.
struct MelodyNote {
  int key;       // 0 for a rest
  int bendByte;  // the pitch bend's most significant byte
  int gap;       // ticks before the note sounds
  int ticks;     // the whole note, gap included
  int velocity;
};

struct KudumStroke {
  int key;
  int velocity;
  int gap;
  int ticks;
};

std::vector<MelodyNote> MelodyNotes(const std::vector<TrackEvent>& events);
std::vector<KudumStroke> KudumStrokes(const std::vector<TrackEvent>& events);
long TotalTicks(const std::vector<MelodyNote>& notes);

// `count` bars of four quarters, one on each of the four letters: "4d4r4m4f|" for "drmf".
std::string Bars(std::string_view letters, int count);
// The keys the first instrument plays for these letters ("drmfsltu") with the dialog's defaults,
// where the aheng's 12 semitones and the "(pes)" octave cancel out.
int KeyOf(char letter);
std::vector<int> Keys(const std::vector<MelodyNote>& notes);
// Appends the keys of `bars` bars of these letters.
void AddKeys(std::vector<int>& keys, std::string_view letters, int bars);
long TotalTicks(const std::vector<KudumStroke>& strokes);

// midicsv's reading of a file, summed up per track.
struct CsvTrack {
  int channel = -1, program = -1, volume = -1, notes = 0;
};
struct Csv {
  bool ok = false;
  std::string output;
  std::vector<std::string> header, tempo, timeSignature;  // tempo: the first
  std::vector<TempoEvent> tempos;                         // every one, in the file's order
  std::vector<CsvTrack> tracks;                           // from track 1
};
Csv ReadWithMidicsv(const std::string& path);

// An environment setting changed for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void Set(const char* value);

 private:
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

// What FluidSynth's file driver wrote.
struct Wav {
  bool ok = false;
  int rate = 0, channels = 0, bits = 0;
  std::string data;

  double Seconds() const;
  int Peak(double from, double to) const;  // the loudest sample between two times, in 16-bit steps
};
Wav ReadWav(const std::string& path);
