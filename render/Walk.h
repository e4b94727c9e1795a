// One Play command's walk through the note text: its locals, and one member per kind of symbol.
// Each step leaves the walk going on, finished (the file is to be written) or stopped at a message.
// Private to render/: callers go through Renderer::Play.
#pragma once

#include <array>

#include "Renderer.h"

class PlayWalk {
 public:
  enum class Step { Go, Finish, Stop };

  PlayWalk(Renderer& renderer, const Score& score, const PlayChoices& choices, RenderPort& port);
  Step Run();  // Finish or Stop

 private:
  Step PlayNote();
  Step PlayRest(int digit);
  void NotePlayed(int ticks, int textPos);  // into the timeline; textPos: its duration digit
  bool OpenBar() { return !m_newBar || OpenNewBar(); }
  bool OpenNewBar();
  int NoteTicks(int digit);
  Step PlayAccidental();
  Step PlayBarSymbol();
  Step PlayKudumBar(int textPos, bool testRoom);
  Step PlayKudumCycle(int textPos);  // once the bar has notes
  Step PlayRepeatSign(char symbol);
  Step PlayVoltaOpen();
  Step PlayVoltaClose();
  Step PlaySegno();
  Step PlayToCoda();
  Step PlayGroupOpen();
  Step FinishRendering();
  Step StopWith(RenderMessage message);
  bool TellsFault(int pos);  // whether the fault of the note text at pos is to be told
  bool GoesRoundForEver();   // at a jump back
  int OpenVolta(int pos);    // where the first ending's notes begin
  int GraceUnits() const;    // the length of the grace note whose letter is just behind m_pos
  // Note-text lookups that see no symbol at or beyond the text's length.
  char At(int pos) const { return m_note.At(pos); }
  int SearchFor(int pos, char symbol) const;  // the symbol's position from pos on, or where the text ends
  int SkipFiller(int pos) const;              // past "@" and bar symbols

  Renderer& m_renderer;
  const Score& m_score;
  const NoteFile& m_note;
  RenderPort& m_port;
  Articulation& m_art;
  RepeatState& m_repeats;

  int m_pos = 0;               // position in the note text
  int m_melodyPos = 0;         // common end of track buffers 0 and 1
  int m_melodyTick = 0;        // where the next note or rest starts
  int m_kudumPos = 0;          // end of kudüm buffer 3 (buffer 2's is in the track buffers)
  bool m_newBar = true;        // the next note or rest opens a bar
  int m_keyShift[2];           // semitones from the written key to each instrument's: transposition and octave
  int m_savedRepeatStart = 0;  // the repeat start as it was at the dal segno jump
  bool m_secondAsked = false;  // the metronomes were asked for at the walk's first bar of the second usul
  int m_kudumUsul[2] = {kNoUsul, kNoUsul};   // what the kudüm plays in the bars of each usul (KudumUsul)
  static constexpr int kMaxFaultsTold = 10;  // faults of the note text told at one press, at most
  int m_faultAt[kMaxFaultsTold] = {};        // the places of those told
  int m_faultsTold = 0;
  // The state of the walk kept at a jump back, and when it is renewed (GoesRoundForEver).
  using JumpState = std::array<int, 16>;  // the place first
  JumpState CurrentJumpState() const;
  JumpState m_kept = {};
  bool m_haveKept = false;
  long long m_keptFor = 0, m_renewAfter = 1;
};
