// The MIDI file writer: the four track buffers become the bytes of a Standard MIDI File, format 1,
// five tracks, 240 ticks per quarter note: the tempo track (with a tempo at every change of usul
// the walk made), the two instruments on channels 0 and 1, and the two kudüm tracks on the
// percussion channel.
#pragma once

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

// The whole file into out; nothing when there is a fault.
MidiFault WriteMidiFile(const TrackBuffers& tracks, const MidiSettings& settings, std::vector<unsigned char>& out);
