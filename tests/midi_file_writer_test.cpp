// The MIDI file writer: filled event buffers and dialog settings in, file bytes out. The sequencer
// captures the file it is given instead of playing it, and every file is also read by midicsv,
// a MIDI reader not written here.
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/mci/Mci.h"
#include "platform/mci/MidiEvents.h"
#include "support/Midi.h"
#include "support/NuvTest.h"
#include "support/Played.h"

namespace {

constexpr const char* kCaption = "Nuv: Nota nuv";
constexpr const char* kVolumeRange = "Please enter an integer between 0 and 100.";

// One note after another on `channel`, each `ticks` long.
std::string Notes(int channel, const std::vector<int>& keys, int ticks) {
  std::string events;
  for (int key : keys) {
    events += Bytes({0x00, 0x90 | channel, key, 100});
    events += Vlq(ticks) + Bytes({0x80 | channel, key, 0});
  }
  return events;
}

// Events of exactly `length` bytes (a multiple of 4): notes of 120 ticks, and a pan change when the
// count of four-byte events is odd.
std::string EventsOfLength(int channel, int length) {
  std::string events;
  const int count = length / 4;
  for (int i = 0; i + 1 < count; i += 2) events += Bytes({0x00, 0x90 | channel, 60, 100, 0x78, 0x80 | channel, 60, 0});
  if (count % 2) events += Bytes({0x00, 0xB0 | channel, 10, 64});
  return events;
}

const std::string kMelody0 = Notes(0, {60, 62, 64}, 240);
const std::string kMelody1 = Notes(1, {67, 69, 71}, 240);
// Buffer 2's strokes start 10 ticks later and end a byte earlier than buffer 3's.
const std::string kKudum2 = Bytes({0x0A, 0x99, 64, 100, 0x76, 0x89, 64, 0});
const std::string kKudum3 = Bytes({0x00, 0x99, 66, 100, 0x81, 0x00, 0x89, 66, 0});

// What the dialog holds when the writer runs.
struct Piece {
  UINT tempo = 90;
  UINT tempo2 = 0;
  std::vector<UsulChange> usulChanges = {};  // as the walk kept them
  int meterNum = 9;
  int meterDen = 8;
  int instrument1 = 6;  // "Elektrobas (pes)"
  int instrument2 = 2;  // "Shakuhachi (Japon neyi)"
  UINT volume1 = 60;
  UINT volume2 = 60;
  UINT kudumVolume = 60;
  std::vector<std::string> usul1List = {"Evfer", "Raks aksağı", "Kudüm yok"};
  int usul1 = 0;
  std::vector<std::string> usul2List = {};
  int usul2 = -1;
  int usul2Index = -1;  // the identification's second usul: -1 without one
  std::string melody0 = kMelody0, melody1 = kMelody1, kudum2 = kKudum2, kudum3 = kKudum3;
};

void FillCombo(CComboBox& combo, const std::vector<std::string>& entries, int selection) {
  combo.ResetContent();
  for (const std::string& entry : entries) combo.AddString(entry.c_str());
  combo.SetCurSel(selection);
}

// Sets the dialog as the user and the renderers would have left it.
void Apply(CNuvDlg& dlg, const Piece& piece) {
  dlg.m_tempo1 = piece.tempo;
  dlg.m_tempo2 = piece.tempo2;
  dlg.m_renderer.tracks.usulChanges = piece.usulChanges;
  dlg.m_volume1 = piece.volume1;
  dlg.m_volume2 = piece.volume2;
  dlg.m_kudumVolume = piece.kudumVolume;
  dlg.m_score.note.meterNum = piece.meterNum;
  dlg.m_score.note.meterDen = piece.meterDen;
  dlg.m_identification.usuls[1].stageValue = piece.usul2Index;
  dlg.m_cmbInstrument1.SetCurSel(piece.instrument1);
  dlg.m_cmbInstrument2.SetCurSel(piece.instrument2);
  FillCombo(dlg.m_cmbUsul1, piece.usul1List, piece.usul1);
  FillCombo(dlg.m_cmbUsul2, piece.usul2List, piece.usul2);
  ASSERT_EQ(piece.melody0.size(), piece.melody1.size());
  std::copy(piece.melody0.begin(), piece.melody0.end(), dlg.m_renderer.tracks.bytes[0]);
  std::copy(piece.melody1.begin(), piece.melody1.end(), dlg.m_renderer.tracks.bytes[1]);
  std::copy(piece.kudum2.begin(), piece.kudum2.end(), dlg.m_renderer.tracks.bytes[2]);
  std::copy(piece.kudum3.begin(), piece.kudum3.end(), dlg.m_renderer.tracks.bytes[3]);
  dlg.m_renderer.tracks.melodyLen = static_cast<int>(piece.melody0.size());
  dlg.m_renderer.tracks.kudumLen2 = static_cast<int>(piece.kudum2.size());
  dlg.m_renderer.tracks.kudumLen = static_cast<int>(piece.kudum3.size());
  dlg.UpdateData(FALSE);
}

std::string TrackOpening(int channel, int program, int volume) {
  return Bytes({0x00, 0xC0 | channel, program, 0x00, 0xB0 | channel, 0x07, volume});
}
const std::string kEndOfTrack = Bytes({0x00, 0xFF, 0x2F, 0x00});

// A melody track that plays: its opening, then its channel's pitch-bend range of two semitones.
std::string MelodyOpening(int channel, int program, int volume) {
  const int c = 0xB0 | channel;
  return TrackOpening(channel, program, volume) +
         Bytes({0x00, c, 0x65, 0x00, 0x00, c, 0x64, 0x00, 0x00, c, 0x06, 0x02,
                0x00, c, 0x26, 0x00, 0x00, c, 0x65, 0x7F, 0x00, c, 0x64, 0x7F});
}
constexpr size_t kBendRangeSize = 24;

std::string EmptyTrack(int channel) { return TrackOpening(channel, 0, 0x50) + kEndOfTrack; }

bool LibraryLoaded() {
  void* library = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_NOLOAD);
  if (library) dlclose(library);
  return library != nullptr;
}

class MidiFileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    m_oldTmp = tmp ? tmp : "";
    m_hadTmp = tmp != nullptr;
    setenv("TMPDIR", m_tmp.Path().c_str(), 1);
    session.dlg.m_playOutput = PlayOutput::File(CapturePath());
  }
  void TearDown() override {
    if (m_hadTmp)
      setenv("TMPDIR", m_oldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::string CapturePath() const { return m_out.Path() + "/captured.mid"; }

  // Runs the writer in the open dialog (the stop dialog it opens closes at once) and returns the
  // file it wrote; the file has also been through midicsv, into `csv`.
  std::string Write(const Piece& piece, const std::function<void(CNuvDlg&)>& after = {}) {
    std::remove(CapturePath().c_str());
    session.user.ClearMessages();
    csv = Csv();
    session.user.Do([&](HeadlessWindowSystem&) {
      Apply(session.dlg, piece);
      session.dlg.WriteMidiFile();
      if (after) after(session.dlg);
    });
    session.Run();
    EXPECT_TRUE(m_tmp.Files().empty()) << "the temporary file is left behind";
    const std::string bytes = ReadFileBytes(CapturePath());
    if (!bytes.empty()) {
      csv = ReadWithMidicsv(CapturePath());
      EXPECT_TRUE(csv.ok) << csv.output;
      EXPECT_EQ(csv.tracks.size(), 5u) << csv.output;
    }
    return bytes;
  }

  bool Captured() const { return !m_out.Files().empty(); }
  long StopDialogs() const {
    const std::vector<int>& shown = session.user.DialogsShown();
    return std::count(shown.begin(), shown.end(), IDD_OK_DIALOG);
  }

  TempDir m_tmp;  // $TMPDIR while the test runs
  TempDir m_out;  // the captured file
  std::string m_oldTmp;
  bool m_hadTmp = false;
  DialogSession session;
  Csv csv;
};

TEST_F(MidiFileWriter, NothingPlaysGivesThe117ByteFile) {
  const std::string header = Bytes({0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x05, 0x00, 0xF0,
                                    0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x13, 0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C,
                                    0x2A, 0x00, 0xFF, 0x58, 0x04, 0x09, 0x03, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00});
  std::string expected = header;
  for (int channel : {0, 1, 9, 9}) expected += "MTrk" + Bytes({0x00, 0x00, 0x00, 0x0B}) + EmptyTrack(channel);
  ASSERT_EQ(expected.size(), 117u);

  // "1. Saz yok", "2. Saz yok" or the second list's two empty entries, or no current entry at all.
  const struct { int instrument1, instrument2; } cases[] = {{10, 10}, {10, 11}, {10, 12}, {-1, -1}, {-1, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("instruments " + std::to_string(c.instrument1) + ", " + std::to_string(c.instrument2));
    Piece piece;
    piece.instrument1 = c.instrument1;
    piece.instrument2 = c.instrument2;
    piece.usul1 = 2;  // "Kudüm yok"
    EXPECT_EQ(Write(piece), expected);
    EXPECT_TRUE(session.user.Messages().empty());
    for (const CsvTrack& track : std::vector<CsvTrack>(csv.tracks.begin() + 1, csv.tracks.end())) {
      EXPECT_EQ(track.program, 0);
      EXPECT_EQ(track.volume, 80);
      EXPECT_EQ(track.notes, 0);
    }
  }
}

TEST_F(MidiFileWriter, TempoTrackCarriesTheMetronomeAndTheTimeSignature) {
  const struct {
    UINT tempo;
    int meterNum, meterDen;
    std::string tempoBytes, meterBytes;
    const char* csvTempo;
  } cases[] = {
      {90, 9, 8, Bytes({0x0A, 0x2C, 0x2A}), Bytes({0x09, 0x03}), "666666"},
      {120, 4, 4, Bytes({0x07, 0xA1, 0x20}), Bytes({0x04, 0x02}), "500000"},
      {60, 2, 2, Bytes({0x0F, 0x42, 0x40}), Bytes({0x02, 0x01}), "1000000"},
      {90, 7, 16, Bytes({0x0A, 0x2C, 0x2A}), Bytes({0x07, 0x04}), "666666"},
      {90, 5, 3, Bytes({0x0A, 0x2C, 0x2A}), Bytes({0x05, 0x04}), "666666"},
      {4, 265, 4, Bytes({0xE4, 0xE1, 0xC0}), Bytes({0x09, 0x02}), "15000000"},  // the numerator's low byte
      {60000000, 3, 4, Bytes({0x00, 0x00, 0x01}), Bytes({0x03, 0x02}), "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("metronome " + std::to_string(c.tempo) + ", meter " + std::to_string(c.meterNum) + "/" +
                 std::to_string(c.meterDen));
    Piece piece;
    piece.tempo = c.tempo;
    piece.meterNum = c.meterNum;
    piece.meterDen = c.meterDen;
    const std::string file = Write(piece);
    ASSERT_GE(file.size(), 41u);
    EXPECT_EQ(file.substr(0, 26),
              Bytes({0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x05, 0x00,
                     0xF0, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x13, 0x00, 0xFF, 0x51, 0x03}));
    EXPECT_EQ(file.substr(26, 3), c.tempoBytes);
    EXPECT_EQ(file.substr(29, 4), Bytes({0x00, 0xFF, 0x58, 0x04}));
    EXPECT_EQ(file.substr(33, 2), c.meterBytes);
    EXPECT_EQ(file.substr(35, 6), Bytes({0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00}));
    ASSERT_FALSE(csv.tempo.empty());
    EXPECT_EQ(csv.tempo[0], c.csvTempo);
    EXPECT_TRUE(session.user.Messages().empty());
  }
}

// The walk's changes of usul become Set Tempo events at their ticks, with the metronomes the fields
// hold as the file is written; midicsv reads them where our own reading does.
TEST_F(MidiFileWriter, ChangesOfUsulSetTheTempoAtTheirTicks) {
  const struct {
    const char* name;
    UINT tempo1, tempo2;
    std::vector<UsulChange> changes;
    std::vector<TempoEvent> tempos;
  } cases[] = {
      {"None", 90, 120, {}, {{0, 666666}}},
      {"IntoTheSecond", 90, 120, {{960, 2}}, {{0, 666666}, {960, 500000}}},
      {"BackAndForth",
       56,
       108,
       {{960, 2}, {1680, 1}, {5000, 2}},
       {{0, 1071428}, {960, 555555}, {1680, 1071428}, {5000, 555555}}},
      {"SameMetronomes", 90, 90, {{960, 2}, {1680, 1}}, {{0, 666666}, {960, 666666}, {1680, 666666}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Piece piece;
    piece.tempo = c.tempo1;
    piece.tempo2 = c.tempo2;
    piece.usulChanges = c.changes;
    const std::string file = Write(piece);
    EXPECT_TRUE(session.user.Messages().empty());
    EXPECT_EQ(TempoEvents(file), c.tempos);
    EXPECT_EQ(csv.tempos, c.tempos);
    // The track's length counts each change: 7 bytes a change here, a delta of one or two bytes.
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 6u);
    size_t changeBytes = 0;
    long last = 0;
    for (const UsulChange& change : c.changes) {
      changeBytes += Vlq(change.tick - static_cast<int>(last)).size() + 6;
      last = change.tick;
    }
    EXPECT_EQ(chunks[1].body.size(), 19 + changeBytes);
    // The sequencer reads the same map for the time it shows.
    MidiTiming timing;
    ASSERT_EQ(ReadTiming(CapturePath().c_str(), &timing), 0u);
    std::vector<TempoEvent> read;
    for (const TempoChange& change : timing.tempos)
      read.push_back({static_cast<long>(change.tick), static_cast<long>(change.quarterMicros)});
    EXPECT_EQ(read, c.tempos);
  }
}

// The time of a tick through a tempo map: each stretch at its own tempo, the tempo before the first
// change where the map starts later; one tempo gives what the single tempo gives.
TEST(TempoMap, TicksBecomeMillisecondsStretchByStretch) {
  const struct {
    const char* name;
    std::vector<TempoChange> tempos;
    long long ticks;
    int ms;
  } cases[] = {
      {"NoMapAtTheTempoBefore", {}, 480, 1000},
      {"OneTempo", {{0, 666666}}, 720, TicksToMs(720, 666666, 240)},
      {"BeforeTheChange", {{0, 1000000}, {960, 500000}}, 480, 2000},
      {"AtTheChange", {{0, 1000000}, {960, 500000}}, 960, 4000},
      {"AfterTheChange", {{0, 1000000}, {960, 500000}}, 1920, 6000},
      {"BackAgain", {{0, 1000000}, {960, 500000}, {1200, 1000000}}, 1440, 4000 + 500 + 1000},
      {"MapStartsLater", {{240, 250000}}, 480, 500 + 250},
      {"Start", {{0, 1000000}, {960, 500000}}, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TicksToMs(c.ticks, c.tempos, 500000, 240), c.ms) << c.name;
  for (long long ticks : {1LL, 239LL, 100000LL, 123456789LL})
    EXPECT_EQ(TicksToMs(ticks, {{0, 666666}}, 500000, 240), TicksToMs(ticks, 666666, 240)) << ticks;
}

// Every track's Set Tempo events make the map, in the order of their ticks; the last event's tick
// leaves End of Track aside.
TEST(TempoMap, IsReadFromEveryTrackInTheOrderOfTicks) {
  const std::string first = Bytes({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x83, 0x60, 0xFF, 0x51, 0x03, 0x07, 0xA1,
                                   0x20, 0x00, 0xFF, 0x2F, 0x00});  // 1000000 at 0, 500000 at 480
  const std::string second =
      Bytes({0x81, 0x70, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0x90, 60,
             100,  0x87, 0x40, 0x80, 60,   0,    0x83, 0x60, 0xFF, 0x2F, 0x00});  // 250000 at 240, a note to 1200
  const auto chunk = [](const std::string& body) {
    const int n = static_cast<int>(body.size());
    return "MTrk" + Bytes({0, 0, n >> 8, n & 0xFF}) + body;
  };
  const std::string file = "MThd" + Bytes({0, 0, 0, 6, 0, 1, 0, 2, 0x00, 0xF0}) + chunk(first) + chunk(second);
  long long lastTick = 0;
  const std::vector<TempoChange> tempos = ReadTempoMap(file, &lastTick);
  ASSERT_EQ(tempos.size(), 3u);
  const long long expected[3][2] = {{0, 1000000}, {240, 250000}, {480, 500000}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tempos[i].tick, expected[i][0]) << i;
    EXPECT_EQ(tempos[i].quarterMicros, expected[i][1]) << i;
  }
  EXPECT_EQ(lastTick, 1200);
  // A file cut inside its first track has no map.
  EXPECT_EQ(ReadTempoMap(file.substr(0, 14 + 8 + 7)).size(), 0u);
}

TEST_F(MidiFileWriter, InstrumentTracksCarryTheirProgramVolumeAndNotes) {
  Piece piece;
  piece.volume1 = 60;
  piece.volume2 = 0;
  const std::string file = Write(piece);
  const std::vector<Chunk> chunks = Chunks(file);
  ASSERT_EQ(chunks.size(), 6u);
  EXPECT_EQ(chunks[2].type, "MTrk");
  EXPECT_EQ(chunks[2].body, MelodyOpening(0, 33, 0x4C) + kMelody0 + kEndOfTrack);
  EXPECT_EQ(chunks[3].body, MelodyOpening(1, 77, 0x00) + kMelody1 + kEndOfTrack);
  EXPECT_EQ(file.size(), 117 + 2 * (kBendRangeSize + kMelody0.size()) + kKudum2.size() + kKudum3.size());
  EXPECT_EQ(csv.header, (std::vector<std::string>{"1", "5", "240"}));
  EXPECT_EQ(csv.tracks[1].channel, 0);
  EXPECT_EQ(csv.tracks[1].program, 33);
  EXPECT_EQ(csv.tracks[1].volume, 76);
  EXPECT_EQ(csv.tracks[1].notes, 3);
  EXPECT_EQ(csv.tracks[2].channel, 1);
  EXPECT_EQ(csv.tracks[2].program, 77);
  EXPECT_EQ(csv.tracks[2].volume, 0);
  EXPECT_EQ(csv.tracks[2].notes, 3);
}

TEST_F(MidiFileWriter, EveryInstrumentEntryHasItsGeneralMidiProgram) {
  // Entry of the list, the program it plays.
  const struct {
    int selection;
    const char* first;
    int firstProgram;
    const char* second;
    int secondProgram;
  } cases[] = {
      {0, "Piyano (pes)", 0, "Keman", 40},
      {1, "Piyano (tiz)", 0, "Viyolonsel (pes)", 42},
      {2, "Klavikord (eski piyano)", 7, "Shakuhachi (Japon neyi)", 77},
      {3, "Silofon", 13, "Pan flütü", 75},
      {4, "Klasik gitar", 25, "Flüt", 73},
      {5, "Elektrogitar", 26, "Klarnet", 71},
      {6, "Elektrobas (pes)", 33, "Tenör saksofon (pes)", 66},
      {7, "Harp", 46, "Trompet", 56},
      {8, "Sitar (Hint sazı)", 104, "Akordeon", 21},
      {9, "Banco", 105, "Kilise orgu", 19},
  };
  std::vector<std::string> programs;
  session.user.Do([&](HeadlessWindowSystem& user) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.first);
      EXPECT_EQ(Entries(user, IDC_INSTRUMENT1)[c.selection], c.first);
      EXPECT_EQ(Entries(user, IDC_INSTRUMENT2)[c.selection], c.second);
      Piece piece;
      piece.instrument1 = c.selection;
      piece.instrument2 = c.selection;
      Apply(session.dlg, piece);
      session.dlg.WriteMidiFile();
      const std::string file = ReadFileBytes(CapturePath());
      const std::vector<Chunk> chunks = Chunks(file);
      ASSERT_EQ(chunks.size(), 6u);
      EXPECT_EQ(chunks[2].body.substr(0, 3), Bytes({0x00, 0xC0, c.firstProgram}));
      EXPECT_EQ(chunks[3].body.substr(0, 3), Bytes({0x00, 0xC1, c.secondProgram}));
      const Csv read = ReadWithMidicsv(CapturePath());
      ASSERT_TRUE(read.ok) << read.output;
      ASSERT_EQ(read.tracks.size(), 5u);
      EXPECT_EQ(read.tracks[1].program, c.firstProgram);
      EXPECT_EQ(read.tracks[2].program, c.secondProgram);
    }
  });
  session.Run();
}

TEST_F(MidiFileWriter, VolumeFieldsBecomeChannelVolumesAndAreLoweredTo100) {
  enum Field { kFirst, kSecond, kKudum };
  const struct {
    Field field;
    UINT volume;
    int expectedByte;
    UINT expectedMember;
    bool validationMessage;
  } cases[] = {
      {kFirst, 60, 0x4C, 60, false}, {kFirst, 150, 0x7F, 100, true}, {kFirst, 100, 0x7F, 100, false},
      {kFirst, 0, 0x00, 0, false},   {kSecond, 60, 0x4C, 60, false}, {kSecond, 150, 0x7F, 100, true},
      {kKudum, 60, 0x4C, 60, false}, {kKudum, 150, 0x7F, 100, true}, {kKudum, 1, 0x01, 1, false},
  };
  const int fieldIds[] = {IDC_VOLUME1, IDC_VOLUME2, IDC_KUDUM_VOLUME};
  const int tracks[] = {2, 3, 4};
  for (const auto& c : cases) {
    SCOPED_TRACE("field " + std::to_string(fieldIds[c.field]) + " at " + std::to_string(c.volume));
    Piece piece;
    (c.field == kFirst ? piece.volume1 : c.field == kSecond ? piece.volume2 : piece.kudumVolume) = c.volume;
    std::string shown;
    UINT member = 0;
    const std::string file = Write(piece, [&](CNuvDlg& dlg) {
      shown = Text(session.user, fieldIds[c.field]);
      member = c.field == kFirst ? dlg.m_volume1 : c.field == kSecond ? dlg.m_volume2 : dlg.m_kudumVolume;
    });
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(chunks[tracks[c.field]].body[6]), c.expectedByte);
    if (c.field == kKudum) {  // both kudüm tracks
      EXPECT_EQ(static_cast<unsigned char>(chunks[5].body[6]), c.expectedByte);
    }
    EXPECT_EQ(member, c.expectedMember);
    EXPECT_EQ(shown, std::to_string(c.expectedMember));
    EXPECT_EQ(csv.tracks[tracks[c.field] - 1].volume, c.expectedByte);
    EXPECT_EQ(session.MessageTexts(),
              c.validationMessage ? std::vector<std::string>{kVolumeRange} : std::vector<std::string>{});
  }
}

TEST_F(MidiFileWriter, VolumeAbove100OfATrackThatStaysEmptyIsLeftAsItIs) {
  Piece piece;
  piece.instrument1 = 10;  // "1. Saz yok"
  piece.instrument2 = 10;  // "2. Saz yok"
  piece.usul1 = 2;         // "Kudüm yok"
  piece.volume1 = 150;
  std::string shown;
  UINT volume1 = 0;
  const std::string file = Write(piece, [&](CNuvDlg& dlg) {
    volume1 = dlg.m_volume1;
    shown = Text(session.user, IDC_VOLUME1);
  });
  EXPECT_EQ(file.size(), 117u);
  EXPECT_EQ(volume1, 150u);
  EXPECT_EQ(shown, "150");
}

TEST_F(MidiFileWriter, MelodyLengthIsWrittenBigEndianWithTheElevenBytesAround) {
  Piece piece;
  piece.melody0 = EventsOfLength(0, 300);
  piece.melody1 = EventsOfLength(1, 300);
  ASSERT_EQ(piece.melody0.size(), 300u);
  const std::string file = Write(piece);
  // 300 bytes of events and 35 around them: the opening, the pitch-bend range, End of Track.
  const size_t track2 = 41, track3 = 41 + 8 + 335;
  ASSERT_GT(file.size(), track3 + 8);
  EXPECT_EQ(file.substr(track2, 8), "MTrk" + Bytes({0x00, 0x00, 0x01, 0x4F}));
  EXPECT_EQ(file.substr(track3, 8), "MTrk" + Bytes({0x00, 0x00, 0x01, 0x4F}));
  EXPECT_EQ(file.substr(track2 + 39, 300), piece.melody0);
  EXPECT_EQ(file.substr(track3 + 39, 300), piece.melody1);
  EXPECT_EQ(csv.tracks[1].notes, 37);
  EXPECT_EQ(csv.tracks[2].notes, 37);
}

// Tracks longer than 65535 bytes, up to a full buffer: all four bytes of each length are the real
// length, and midicsv reads every note.
TEST_F(MidiFileWriter, LongTracksCarryTheirWholeLength) {
  for (const int length : {65524, 65528, kTrackBufSize}) {
    SCOPED_TRACE(length);
    Piece piece;
    piece.melody0 = EventsOfLength(0, length);
    piece.melody1 = EventsOfLength(1, length);
    piece.kudum2 = EventsOfLength(9, length - 4);  // buffer 2 may end before buffer 3
    piece.kudum3 = EventsOfLength(9, length);
    const std::string file = Write(piece);
    const auto lengthBytes = [](long value) {
      return "MTrk" + Bytes({static_cast<int>(value >> 24 & 0xFF), static_cast<int>(value >> 16 & 0xFF),
                             static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)});
    };
    const size_t track2 = 41, track3 = track2 + 8 + length + 35, track4 = track3 + 8 + length + 35,
                 track5 = track4 + 8 + length - 4 + 11;
    ASSERT_EQ(file.size(), track5 + 8 + length + 11);
    EXPECT_EQ(file.substr(track2, 8), lengthBytes(length + 35L));
    EXPECT_EQ(file.substr(track3, 8), lengthBytes(length + 35L));
    EXPECT_EQ(file.substr(track4, 8), lengthBytes(length + 7L));
    EXPECT_EQ(file.substr(track5, 8), lengthBytes(length + 11L));
    EXPECT_EQ(file.substr(track5 + 15, length), piece.kudum3);
    ASSERT_EQ(csv.tracks.size(), 5u);
    EXPECT_EQ(csv.tracks[1].notes, length / 8);
    EXPECT_EQ(csv.tracks[2].notes, length / 8);
    EXPECT_EQ(csv.tracks[3].notes, (length - 4) / 8);
    EXPECT_EQ(csv.tracks[4].notes, length / 8);
  }
}

TEST_F(MidiFileWriter, KudumPlaysUnlessAnUsulSelectorIsOnItsLastEntry) {
  const std::vector<std::string> two = {"Evfer", "Kudüm yok"};
  const std::vector<std::string> three = {"Aksak", "Evfer", "Kudüm yok"};
  const struct {
    const char* name;
    std::vector<std::string> usul1List;
    int usul1;
    std::vector<std::string> usul2List;
    int usul2;
    int usul2Index;
    bool plays;
  } cases[] = {
      {"one usul, first entry", three, 0, {}, -1, -1, true},
      {"one usul, second entry", three, 1, {}, -1, -1, true},
      {"one usul, Kudüm yok", three, 2, {}, -1, -1, false},
      {"one usul, the second selector is not consulted", two, 0, two, 1, -1, true},
      {"one usul, empty list", {}, -1, {}, -1, -1, false},
      {"two usuls, both chosen", three, 0, two, 0, 0, true},
      {"two usuls, Kudüm yok on the second", three, 0, two, 1, 0, false},
      {"two usuls, Kudüm yok on the first", three, 2, two, 0, 7, false},
      {"two usuls, second list empty", three, 0, {}, -1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Piece piece;
    piece.usul1List = c.usul1List;
    piece.usul1 = c.usul1;
    piece.usul2List = c.usul2List;
    piece.usul2 = c.usul2;
    piece.usul2Index = c.usul2Index;
    const std::string file = Write(piece);
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 6u);
    if (c.plays) {
      EXPECT_EQ(chunks[4].body, TrackOpening(9, 0, 0x4C) + kKudum2 + kEndOfTrack);
      EXPECT_EQ(chunks[5].body, TrackOpening(9, 0, 0x4C) + kKudum3 + kEndOfTrack);
    } else {
      EXPECT_EQ(chunks[4].body, EmptyTrack(9));
      EXPECT_EQ(chunks[5].body, EmptyTrack(9));
    }
    EXPECT_EQ(csv.tracks[3].notes, c.plays ? 1 : 0);
    EXPECT_EQ(csv.tracks[4].notes, c.plays ? 1 : 0);
    EXPECT_EQ(csv.tracks[3].volume, c.plays ? 76 : 80);
    EXPECT_EQ(csv.tracks[3].channel, 9);
    EXPECT_EQ(csv.tracks[4].channel, 9);
  }
}

TEST_F(MidiFileWriter, EachKudumTrackHasItsOwnLength) {
  Piece piece;
  piece.kudum2 = Notes(9, {64, 64, 66}, 100);
  piece.kudum3 = Notes(9, {66, 66, 64}, 200);  // 200 ticks take two bytes: three bytes longer
  ASSERT_EQ(piece.kudum3.size(), piece.kudum2.size() + 3);
  const std::string file = Write(piece);
  const std::vector<Chunk> chunks = Chunks(file);
  ASSERT_EQ(chunks.size(), 6u);
  EXPECT_EQ(chunks[4].body.size(), piece.kudum2.size() + 11);
  EXPECT_EQ(chunks[5].body.size(), piece.kudum3.size() + 11);
  EXPECT_EQ(chunks[4].body, TrackOpening(9, 0, 0x4C) + piece.kudum2 + kEndOfTrack);
  EXPECT_EQ(chunks[5].body, TrackOpening(9, 0, 0x4C) + piece.kudum3 + kEndOfTrack);
  EXPECT_EQ(csv.tracks[3].notes, 3);
  EXPECT_EQ(csv.tracks[4].notes, 3);
}

// The first metronome always, the second where the walk played the second usul.
TEST_F(MidiFileWriter, MetronomeOutsideItsRangeWritesAndPlaysNothing) {
  for (const int field : {IDC_TEMPO1, IDC_TEMPO2})
    for (const char* tempo : {"0", "3", "60000001", "4294967295"}) {
      SCOPED_TRACE(std::string(field == IDC_TEMPO1 ? "first" : "second") + " metronome " + tempo);
      session.user.ClearMessages();
      const long stopDialogs = StopDialogs();
      session.user.Do([&](HeadlessWindowSystem& user) {
        Piece piece;
        piece.tempo2 = 90;
        piece.usulChanges = {{960, 2}, {1200, 1}};
        Apply(session.dlg, piece);
        // Typed after the members were shown: only the writer's own refresh takes it in.
        user.Control(field)->text = tempo;
        session.dlg.WriteMidiFile();
      });
      session.Run();
      ASSERT_EQ(session.user.Messages().size(), 1u);
      EXPECT_EQ(session.user.Messages()[0].caption, kCaption);
      EXPECT_EQ(session.user.Messages()[0].text, "Metronom 4 ile 60000000 arasında olmalı.\n");
      EXPECT_EQ(session.user.Messages()[0].type, MB_ICONERROR);
      EXPECT_FALSE(Captured());
      EXPECT_TRUE(m_tmp.Files().empty());
      EXPECT_EQ(StopDialogs(), stopDialogs);
    }
  // A piece whose walk stayed in the first usul plays whatever the second field holds.
  Piece piece;
  piece.tempo2 = 0;
  EXPECT_FALSE(Write(piece).empty());
  EXPECT_TRUE(session.user.Messages().empty());
}

// A memory output keeps the pieces of the file its press made, which refer to the track buffers: a
// later press that made no file leaves it none, never the last file's pieces over buffers its walk
// wrote again; a press after that makes the first file again.
TEST(MemoryOutput, KeepsOnlyTheFileOfTheLastPress) {
  DialogSession s;
  s.dlg.m_playOutput = PlayOutput::Memory();
  s.QueueRead(NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|4s4l4t4u|"));
  const struct {
    const char* tempo;
    bool made;  // a file, and the stop dialog after it
  } presses[] = {{"90", true}, {"0", false}, {"90", true}};
  std::vector<std::vector<unsigned char>> kept(std::size(presses));
  for (size_t i = 0; i < std::size(presses); ++i) {
    s.user.Type(IDC_TEMPO1, presses[i].tempo);
    s.user.Press(IDC_PLAY);
    if (presses[i].made) s.user.PressEscape();
    s.user.Do([&, i](HeadlessWindowSystem&) { kept[i] = s.dlg.m_playOutput.Bytes(); });
  }
  s.Run();
  ASSERT_FALSE(kept[0].empty());
  // Eight notes and the closing rest.
  EXPECT_EQ(ReadPlayedFile(std::string(kept[0].begin(), kept[0].end())).melody[0].size(), 9u);
  EXPECT_TRUE(kept[1].empty()) << "the metronome out of range made no file";
  EXPECT_EQ(kept[2], kept[0]);
  EXPECT_EQ(s.MessageTexts(), std::vector<std::string>{"Metronom 4 ile 60000000 arasında olmalı.\n"});
}

TEST_F(MidiFileWriter, FileThatCannotBeCreatedIsReportedAndNothingElseHappens) {
  setenv("TMPDIR", (m_tmp.Path() + "/missing").c_str(), 1);
  session.user.Do([&](HeadlessWindowSystem& user) {
    Apply(session.dlg, Piece());
    // Nothing is taken from the dialog either: this would fail its validation.
    user.Control(IDC_VOLUME1)->text = "150";
    session.dlg.WriteMidiFile();
    EXPECT_EQ(session.dlg.m_volume1, 60u);
    EXPECT_EQ(Text(user, IDC_VOLUME1), "150");
  });
  session.Run();
  ASSERT_EQ(session.user.Messages().size(), 1u);
  EXPECT_EQ(session.user.Messages()[0].caption, kCaption);
  // The folder the file was to be made in, and why it could not be.
  EXPECT_EQ(session.user.Messages()[0].text,
            "Diskte ses kaydı için yer yok.\n" + m_tmp.Path() + "/missing: Böyle bir dosya ya da klasör yok\n");
  EXPECT_EQ(session.user.Messages()[0].type, MB_ICONERROR);
  EXPECT_FALSE(Captured());
  EXPECT_EQ(StopDialogs(), 0);
}

TEST_F(MidiFileWriter, TemporaryFileIsFreshOursAloneAndGoneAfterPlayback) {
  std::vector<std::string> during;
  mode_t mode = 0;
  session.user.Do([&](HeadlessWindowSystem&) {
    Apply(session.dlg, Piece());
    session.dlg.WriteMidiFile();
  });
  // Taken by the stop dialog, while the file is being played.
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_EQ(user.TopWindow()->id, IDD_OK_DIALOG);
    during = m_tmp.Files();
    struct stat info = {};
    if (!during.empty() && stat((m_tmp.Path() + "/" + during[0]).c_str(), &info) == 0) mode = info.st_mode & 0777;
  });
  session.Run();
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind("nuv-", 0), 0u) << during[0];
  EXPECT_EQ(during[0].substr(during[0].size() - 4), ".mid");
  EXPECT_EQ(mode, 0600u);
  EXPECT_TRUE(m_tmp.Files().empty());
  EXPECT_EQ(ReadFileBytes(CapturePath()).size(),
            117 + 2 * (kBendRangeSize + kMelody0.size()) + kKudum2.size() + kKudum3.size());
}

TEST_F(MidiFileWriter, WritingAndCapturingNeverLoadsTheSynthesizer) {
  EXPECT_FALSE(LibraryLoaded()) << "libfluidsynth is linked at load time";
  Write(Piece());
  EXPECT_TRUE(Captured());
  EXPECT_FALSE(LibraryLoaded());
}

}  // namespace
