// The MIDI file writer: the four track buffers become the bytes of a Standard MIDI File, format 1,
// five tracks, 240 ticks per quarter note: the tempo track (with a tempo at every change of usul
// the walk made), the two instruments on channels 0 and 1, and the two kudüm tracks on the
// percussion channel.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "Renderer.h"

// What the file is made with: the tempo and meter, the instruments' programs, the volumes.
struct MidiSettings {
  unsigned tempo1 = 0;  // quarter notes per minute, in the first usul's bars
  unsigned tempo2 = 0;  // in the second usul's; looked at only where the walk entered them
  int meterNum = 0;
  int meterDen = 0;
  int program1 = -1;  // General MIDI programs of the instruments, 0-based; -1: the track stays empty
  int program2 = -1;
  bool kudumOn = false;  // an usul is chosen for every usul of the piece
  // Percent; a volume above 100 plays as 100.
  unsigned volume1 = 0;
  unsigned volume2 = 0;
  unsigned kudumVolume = 0;
};

enum class MidiFault { None, TempoOutOfRange };  // a metronome played outside 4..60000000

// The file as the pieces it is written in: the writer's own bytes (the header and the tempo track,
// each track's opening and its end) in `own`, and between them the events of the track buffers,
// which stay where the walk wrote them: a long piece's megabytes are written out, never copied. The
// pieces of the buffers hold until the next walk writes into them.
struct MidiFilePieces {
  struct Piece {
    const unsigned char* track = nullptr;  // events of a track buffer; nullptr: `own` from `at`
    size_t at = 0;
    size_t size = 0;
  };
  static constexpr size_t kMostPieces = 9;  // five stretches of the writer's own, four tracks' events

  std::vector<unsigned char> own;
  std::array<Piece, kMostPieces> pieces{};
  size_t count = 0;

  std::span<const unsigned char> operator[](size_t i) const {
    const Piece& piece = pieces[i];
    return {piece.track ? piece.track : own.data() + piece.at, piece.size};
  }
  size_t Size() const;
  std::vector<unsigned char> Joined() const;  // the whole file in one block
};

// The whole file into out; nothing when there is a fault.
MidiFault WriteMidiFile(const TrackBuffers& tracks, const MidiSettings& settings, MidiFilePieces& out);
// The same, joined into one block.
MidiFault WriteMidiFile(const TrackBuffers& tracks, const MidiSettings& settings, std::vector<unsigned char>& out);
