// The renderer, as its callers use it: what rendering keeps (the four track buffers, the articulation
// state, the gap carried between presses, the timeline) and the steps that write into it. The dialog
// keeps one renderer for its life; Play walks the note text of a score with the music chosen (the
// transposition, the octaves, the kudüm's usuls) and leaves the track buffers for the MIDI file
// writer. The walk itself is render/Walk.h's, with the state of RendererState.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "PlayTimeline.h"
#include "RendererState.h"
#include "score/Score.h"

constexpr int kTrackBufSize = 1048576;

// The duration unit, in ticks, in the bars of both usuls: the second usul's metronome is a tempo of
// its own in the file's tempo track, so every bar stays on the grid of 240 ticks a quarter.
constexpr int kUnitTicks = 15;

// Where a walk enters the other usul's metronome: the tick of melody buffer 0 (the sum of the delta
// times written to it) at the first note of the bar, and the usul (1 or 2) played from there.
struct UsulChange {
  int tick;
  int usul;
};

struct TrackBlock {
  unsigned char bytes[4][kTrackBufSize];
};

// 0, 1: the instruments; 2, 3: the kudüm. In a block of their own (score/Block.h).
struct TrackBuffers {
  Block<TrackBlock> block = NewBlock<TrackBlock>();
  unsigned char (&bytes)[4][kTrackBufSize] = block->bytes;
  int melodyLen = 0;  // bytes in buffers 0 and 1
  int kudumLen = 0;   // bytes in buffer 3
  // Kudüm buffer 2 can end a byte short of buffer 3: its strokes h, k and g sound 10 ticks later,
  // and their shorter note length may take a byte less. So buffer 2 keeps its own end while
  // rendering, and its own length.
  int kudumPos2 = 0;
  int kudumLen2 = 0;
  // Every change of metronome the walk made, in playing order; the first usul's at the start is
  // none. Its room is reserved when the renderer is made, for a change at every note.
  std::vector<UsulChange> usulChanges;
};

// How the next note sounds.
struct Articulation {
  bool legato = false;            // inside a "(" group
  bool triplet = false;           // while a triplet group is open
  int graceUnits = 0;             // > 0 while a grace note is written, < 0 for the note after it
  bool kudumDone = false;         // the bar just closed has its kudüm pattern, or no note came yet
  int unitTicks = 0;              // MIDI ticks per 1/64 of a whole note
  int curAlter[kNoteSteps] = {};  // alteration in force per note step
  // Ticks of silence between a note's start and its note-on: 6, or 0 inside a legato group after
  // its first note. It is carried from one rendering to the next.
  int gapTicks = 0;
};

// What the walk tells the user; the dialog finds the texts in its string table.
enum class RenderMessage {
  NoteFault,        // a duration with no note letter after it
  AccidentalFault,  // an accidental that no note follows, in bar `bar`
  TooBig,           // the melody does not fit its buffers
  KudumFull,        // the kudüm does not fit its buffers
  NoSecondTempo,    // the second usul's bars with no second metronome
  Endless,          // repeats that never end
};

// What the walk needs of the window in the middle of a step; the dialog implements it, so that the
// user sees every message, and every exchange of data, where it happens.
class RenderPort {
 public:
  virtual ~RenderPort() = default;
  virtual void ShowRenderMessage(RenderMessage message, int bar) = 0;
  // The metronomes as the fields hold them now, after the fields' data exchange with its message for
  // a field's fault. The walk asks once, at its first bar of the second usul.
  struct Metronomes {
    unsigned tempo1 = 0;  // quarter notes per minute
    unsigned tempo2 = 0;  // for the bars of the second usul; 0: none set
  };
  virtual Metronomes ExchangeMetronomes() = 0;
};

// No usul: the kudüm plays nothing in the bars of that usul.
constexpr int kNoUsul = -1;
// The usuls the kudüm plays: catalogue indices, for the bars of the first usul and of the second.
using KudumUsuls = std::array<int, 2>;

// The music a walk plays, as the dialog chose it.
struct PlayChoices {
  int transposition = 0;  // semitones every written note is moved up by: the aheng's shift
  int octaves[2] = {};    // octaves each instrument plays away from it: 0, or -1 an octave down
  KudumUsuls kudum = {kNoUsul, kNoUsul};
};

class Renderer {
 public:
  Renderer();

  TrackBuffers tracks;
  Articulation articulation;
  // The last rendering's bars and kudüm strokes as they are played, for whoever shows the piece.
  PlayTimeline timeline;
  // Whether the walk makes that timeline: false where nothing will show the piece (a file rendered
  // and written only), and the timeline then stays empty. Set by the caller before Play.
  bool keepTimeline = true;
  // The steps the last walk took: one a symbol (a note with its digit and letter) passed in playing
  // order, so a stretch played again by a repeat or a jump counts again.
  long long walkSteps = 0;

  // After reading: the accidentals in force are the key signature's, and no legato group is open.
  void Reset(const NoteFile& note);

  // The Play command's walk over the note text in playing order: every note and rest for both
  // instruments and a kudüm cycle at every bar line. True when the track buffers are ready for
  // the MIDI file writer; false when the walk stopped at a message.
  bool Play(const Score& score, const PlayChoices& choices, RenderPort& port);

  // Events into the track buffers. Each returns the position after what it wrote, or -1, and
  // nothing written, when it does not fit in the buffer.
  int WriteDelta(int value, int pos, int track);
  // One note (a rest when key is 0) on melody track 0 or 1; reads the articulation state, changes
  // nothing of it.
  int WriteNote(int ticks, int key, int bend, int pos, int track);
  // The same note for both instruments from one position; the articulation state advances once.
  int WriteNotePair(int ticks, int key0, int key1, int bend, int pos);

  // Appends the cycle of the bar whose bar line stands at textPos, in the usul `usuls` gives for the
  // bar's side, to both kudüm buffers: buffer 3 from kudumPos, whose new end comes back, and buffer 2
  // from tracks.kudumPos2, which moves on by its own bytes. -1, and nothing written, when the bar
  // does not fit whole in either buffer.
  int RenderKudumBar(const Score& score, KudumUsuls usuls, int textPos, int kudumPos);
  // Appends the strokes of `pattern` to kudüm buffer 2 or 3 from kudumPos.
  int RenderStrokes(int kudumPos, const char* pattern, int length, int buffer, int meterDen);

 private:
  friend class PlayWalk;

  RepeatState m_repeats;
  int m_usulSection = 0;   // 1 or 2: the usul of the bar being played; 0 before the first bar
  int m_timedUsul = 1;     // 1 or 2: the usul whose metronome plays; the file opens with the first's
  KudumCycle m_cycles[2];  // for bars of the first usul and of the second

  // The usul the kudüm plays in the bars of `side` (0: the first usul, 1: the second): the chosen
  // one, or kNoUsul where there is none in the catalogue or the denominator gives no beat length.
  static int KudumUsul(const Score& score, KudumUsuls usuls, int side);
  // RenderKudumBar for a bar of `side`, whose usul KudumUsul gives. The bars after the first of a
  // side copy its kept cycle, which is done here, inline, as the walk comes here at every bar.
  int RenderKudumCycle(int side, int usul, int meterDen, int kudumPos) {
    if (usul < 0) return kudumPos;
    KudumCycle& cycle = m_cycles[side];
    if (!cycle.Holds(usul, articulation.unitTicks, meterDen)) return RenderNewCycle(side, usul, meterDen, kudumPos);
    // The whole bar or nothing, so that both kudüm tracks stay whole cycles of equal length.
    int& kudumPos2 = tracks.kudumPos2;
    if (!FitsFrom(kudumPos2, cycle.size[0]) || !FitsFrom(kudumPos, cycle.size[1])) return -1;
    CopyCycleBytes(tracks.bytes[2] + kudumPos2, cycle.bytes[0], cycle.size[0]);
    CopyCycleBytes(tracks.bytes[3] + kudumPos, cycle.bytes[1], cycle.size[1]);
    kudumPos2 += cycle.size[0];
    timeline.SetBarUsul(usul);
    timeline.AddCycle(cycle.strokes, cycle.strokeCount, &cycle.held);
    return kudumPos + cycle.size[1];
  }
  // RenderKudumCycle for a cycle not kept: rendered stroke by stroke, and kept when it can be.
  int RenderNewCycle(int side, int usul, int meterDen, int kudumPos);
  static bool FitsFrom(int pos, int size) { return pos >= 0 && pos <= kTrackBufSize - size; }
  // A kept cycle's bytes, in two moves of 16 or 32 bytes for the short cycles most usuls have
  // instead of a call to the library's copy, which would cost a bar more than the copy itself.
  static void CopyCycleBytes(unsigned char* to, const unsigned char* from, int size) {
    const size_t n = static_cast<size_t>(size);
    if (n >= 16 && n <= 32) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n > 32 && n <= 64) {
      std::memcpy(to, from, 32);
      std::memcpy(to + n - 32, from + n - 32, 32);
    } else {
      std::memcpy(to, from, n);
    }
  }

  // The usul of the bar that holds pos comes into force at its first note, at `tick` of buffer 0; a
  // change of metronome is kept where the bar enters the other usul (a bar of neither keeps the one
  // in force). False when the bar's usul cannot be timed; a message has been shown. `secondAsked`:
  // the metronomes were asked for at the walk's first bar of the second usul. Inline, as the walk
  // comes here at every bar; the metronomes are asked for once, in a function of their own.
  bool SwitchUsulSection(const Score& score, int pos, int tick, RenderPort& port, bool& secondAsked) {
    const BarTable& bars = score.bars;
    const int bar = BarEntryAt(bars, pos);  // the bar line that closes the bar holding pos
    const int usul = bar < bars.count ? bars.usul[bar] : 0;
    if (!secondAsked && usul == 2) {
      if (!AskSecondMetronome(port)) return false;
      secondAsked = true;
    }
    std::vector<UsulChange>& changes = tracks.usulChanges;
    // The room for a change at every note is never short; the test keeps the walk from allocating.
    if ((usul == 1 || usul == 2) && usul != m_timedUsul && changes.size() < changes.capacity()) {
      changes.push_back({tick, usul});
      m_timedUsul = usul;
    }
    m_usulSection = usul;
    return true;
  }
  // The first bar of the second usul: the metronomes from the fields; false, with the message shown,
  // when the second is not set.
  static bool AskSecondMetronome(RenderPort& port);
};
