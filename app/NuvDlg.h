// CNuvDlg: the main dialog, and with it everything the program knows. Every command is a member
// that works on these fields; each member is defined in the folder of the step it belongs to:
//   app/NuvDlg.cpp            construction, data exchange, start-up values, window menu, icon
//   score/NoteReader.cpp      OnRead, ReadIntLine, ReadNoteLine
//   score/MeasureScanner.cpp  ScanMeasures, ErrorLocation (and the free SymbolIndex)
//   score/UsulIdentifier.cpp  IdentifyUsuls
//   render/TrackEncoder.cpp   WriteDelta, WriteNote, WriteNotePair
//   render/MelodyRenderer.cpp OnPlay, SwitchUsulSection, BarNumberAt
//   render/Repeats.cpp        OpenVolta and the repeat, volta, segno and coda steps of the walk
//   render/KudumRenderer.cpp  RenderKudumBar, RenderStrokes
//   render/MidiFileWriter.cpp WriteMidiFile
//   app/Playback.cpp          PlayMidiFile
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/ComboBox.h"
#include "platform/DataExchange.h"
#include "platform/Dialog.h"
#include "platform/mci/Mci.h"
#include "render/PlayTimeline.h"
#include "res/Resource.h"

// A note line of up to 65532 characters, its carriage return included; the buffer keeps four bytes to
// spare for the "@" ends and the look-ahead of the walks.
constexpr int kNoteTextSize = 65536;
constexpr int kMaxNoteLen = 65532;
constexpr int kTrackBufSize = 1048576;
constexpr int kMaxBars = 16384;

// The tables indexed by text position hold text positions and bar entries in 16 bits.
static_assert(kNoteTextSize <= 65536 && kMaxBars < 65536);

// Per text position, made by the scanner for the walk: the first bar entry at or after it, and where
// each search ahead of the walks ends from there (see IndexLookAheads). Side by side, so that a short
// text takes one page of them.
struct TextIndex {
  std::uint16_t barAt;
  std::uint16_t groupEnd;    // the first ")" or "3"
  std::uint16_t noteAhead;   // the first duration digit followed by a note letter
  std::uint16_t fillerEnd;   // the first character that is neither "@" nor a bar symbol
  std::uint16_t quoteAhead;
  std::uint16_t closeAhead;  // "]"
  std::uint16_t endAhead;    // "!"
};

// The player state's large tables, in one block from calloc: its pages cost memory only once they are
// written, so a short piece takes a few pages of the megabytes a long one may fill.
struct NoteTables {
  char noteText[kNoteTextSize];
  unsigned char trackBuf[4][kTrackBufSize];
  int barUsul[kMaxBars];
  int barPos[kMaxBars];
  int barValue[kMaxBars];
  TextIndex at[kNoteTextSize];
};

struct FreeNoteTables {
  void operator()(NoteTables* tables) const { std::free(tables); }
};

class CNuvDlg : public CDialog {
 public:
  explicit CNuvDlg(CWnd* parent = nullptr);

  // The controls.
  CComboBox m_cmbUsul2;        // 1009, "Varsa 2. usûl :"
  CComboBox m_cmbUsul1;        // 1008, "Kudüm icin - usûl :"
  CComboBox m_cmbInstrument2;  // 1007
  CComboBox m_cmbInstrument1;  // 1006
  CComboBox m_cmbAheng;        // 1005
  UINT m_volume2;      // percent, edit 1010
  UINT m_volume1;      // percent, edit 1004
  UINT m_tempo1;       // quarter notes per minute, edit 1003
  UINT m_kudumVolume;  // percent, edit 1015
  UINT m_tempo2;       // for bars of the second usul; 0 when the piece has none; edit 1016
  HICON m_hIcon;

  // Owns the tables that the note text, the bar table and the track buffers below refer to.
  std::unique_ptr<NoteTables, FreeNoteTables> m_tables;

  // Repeats and the rendering walk.
  int m_codaPos = 0;
  int m_toCodaPos = 0;
  int m_repeatStart = 0;
  int m_legato = 0;      // 1 inside a "(" group
  int m_fileLoaded = 0;  // 1 once a note file has been opened
  int m_kudumDone = 0;   // 1 when the bar just closed has its kudüm pattern, or before the first note

  // The note file and its analysis.
  int m_meterNum = 0;
  int m_meterDen = 0;
  int m_unitTicks = 0;  // MIDI ticks per 1/64 of a whole note
  int m_triplet = 0;    // 1 while a triplet group is open
  int m_graceUnits = 0; // > 0 while a grace note is written, < 0 for the note after it
  int m_keyCount = 0;
  int m_noteLen = 0;    // characters in m_noteText, or -1 when the line failed (see ReadNoteLine)
  int m_melodyLen = 0;  // bytes in track buffers 0 and 1
  int m_kudumLen = 0;   // bytes in track buffers 2 and 3
  int m_barCount = 0;
  int m_curAlter[8] = {};  // alteration in force per note step while rendering
  int m_keySig[8] = {};    // alteration of the key signature per note step
  char (&m_noteText)[kNoteTextSize];               // code page 1254, ended by two "@"
  unsigned char (&m_trackBuf)[4][kTrackBufSize];  // 0, 1: the instruments; 2, 3: the kudüm
  int (&m_barUsul)[kMaxBars];   // per bar symbol: 1 or 2, the usul of the bar
  int (&m_barPos)[kMaxBars];    // per bar symbol: its position in m_noteText
  int (&m_barValue)[kMaxBars];  // per bar symbol: the measure value in force there, -1 before the first
  int m_usul1 = 0;  // measure value, then the first catalogue index of its family
  int m_usul2 = 0;  // the same for the second usul; -1 when the piece has none
  int m_voltaLevel = 0;  // -1, or 0 or 1: the innermost open volta group
  int m_voltaStart[2] = {};
  int m_voltaResume[2] = {};
  int m_voltaKind[2] = {};
  int m_segnoPos = 0;
  int m_dsReturnPos = 0;
  int m_segnoRepeatStart = 0;

  // Kudüm buffer 2 can end a byte short of buffer 3: its strokes h, k and g sound 10 ticks later, and
  // their shorter note length may take a byte less. So buffer 2 keeps its own end while rendering,
  // and its own length beside m_kudumLen, which is buffer 3's.
  int m_kudumPos2 = 0;
  int m_kudumLen2 = 0;

  // The last Play command's bars and kudüm strokes as they are played, and where the player is in
  // them: the sequencer's position unless another source is set. The stop dialog shows both.
  PlayTimeline m_timeline;
  std::function<SequencerProgress()> m_playPosition;

  // Window and commands.
  BOOL OnInitDialog() override;
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnInfo();
  void OnSoundFont();

  // Reading a note file.
  void OnRead();
  int ReadIntLine(FILE* file);
  int ReadNoteLine(FILE* file);
  // A MusicXML or SymbTr score, by its name's extension, into the note text; false, and nothing
  // done, for any other name.
  bool ReadScoreFile(const std::string& path, const std::string& fileName);

  // Measures and usuls.
  void ScanMeasures();
  int ErrorLocation(int which);
  // The entry of the bar that holds text position pos: the first entry at or after it, m_barCount
  // past the last one. From the index that IndexBars makes, which ScanMeasures calls; whoever sets
  // the bar table otherwise calls it too.
  int BarEntryAt(int pos) const;
  void IndexBars();
  void IdentifyUsuls();

  // Events into the track buffers.
  int WriteDelta(int value, int pos, int track);
  int WriteNote(int ticks, int key, int bend, int pos, int track);
  int WriteNotePair(int ticks, int key0, int key1, int bend, int pos);  // -1 when the note does not fit

  // Playing.
  void OnPlay();
  bool SwitchUsulSection(int pos);  // false when the bar's usul cannot be timed; a message has been shown
  int BarNumberAt(int pos);
  int OpenVolta(int pos);
  int RenderKudumBar(int textPos, int kudumPos);
  int RenderStrokes(int kudumPos, const char* pattern, int length, int buffer);
  void WriteMidiFile();
  int PlayMidiFile(const char* path);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The locals of one Play command's walk through the note text.
  struct PlayWalk {
    int pos = 0;        // position in m_noteText
    int melodyPos = 0;  // common end of track buffers 0 and 1
    int melodyTick = 0; // where the next note or rest starts
    int kudumPos = 0;   // end of kudüm buffer 3 (buffer 2's is m_kudumPos2)
    int newBar = 1;     // the next note or rest opens a bar
    int ahengShift = 0;
    int sel1 = -1, sel2 = -1;   // the instruments' current entries
    int savedRepeatStart = 0;   // m_repeatStart as it was at the dal segno jump
    int steps = 0;              // steps taken, to end a walk that would go round for ever
    static constexpr int kMaxFaultsTold = 10;  // faults of the note text told at one press, at most
    int faultAt[kMaxFaultsTold] = {};          // the places of those told
    int faultsTold = 0;
  };
  // What a step of the walk leaves: go on, end and write the file, or end at a message.
  enum class WalkStep { Go, Finish, Stop };

  WalkStep PlayNote(PlayWalk& walk);
  void NotePlayed(PlayWalk& walk, int ticks);
  WalkStep PlayAccidental(PlayWalk& walk);
  WalkStep PlayBarSymbol(PlayWalk& walk);
  WalkStep PlayKudumBar(PlayWalk& walk, int textPos, bool testRoom);
  WalkStep PlayRepeatSign(PlayWalk& walk, char symbol);
  WalkStep PlayVoltaOpen(PlayWalk& walk);
  WalkStep PlayVoltaClose(PlayWalk& walk);
  WalkStep PlaySegno(PlayWalk& walk);
  WalkStep PlayToCoda(PlayWalk& walk);
  void FinishRendering(PlayWalk& walk);
  WalkStep StopWith(const char* text, const char* caption);
  bool TellsFault(PlayWalk& walk, int pos);  // whether the fault of the note text at pos is to be told
  // Note-text lookups that see no symbol at or beyond m_noteLen.
  char At(int pos) const { return pos >= 0 && pos < m_noteLen ? m_noteText[pos] : '\0'; }
  int SearchFor(int pos, char symbol) const;  // the symbol's position from pos on, or where the text ends
  int SkipFiller(int pos) const;              // past "@" and bar symbols
  void IndexLookAheads();                     // the note text's look-ahead tables, for the scanner and the walk
};

// The 1-based position of c in symbols, 0 when c is not among them.
int SymbolIndex(char c, const char* symbols);

// Process-wide values of the renderer; they keep their values from one Play command to the next.
extern int s_gapTicks;
extern int s_usulSection;
