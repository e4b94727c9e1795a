// A note file read and played through the real dialog, with the file the Play command writes
// captured and read back note by note.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Midi.h"
#include "NuvTest.h"

struct PlayedPiece {
  bool written = false;  // a file reached the sequencer
  std::string file;
  std::vector<MelodyNote> melody[2];   // the two instrument tracks; empty when a track stays empty
  std::vector<KudumStroke> kudum[2];   // the two kudüm tracks
  std::vector<ShownMessage> messages;  // those the Play command showed
};

PlayedPiece ReadPlayedFile(const std::string& file);

// Reads the note file in `session`, then queues what `setUp` has the user do (pick entries, type
// numbers), presses "&Nuv" and closes the stop dialog at once. Pressing "&Nuv" `presses` times
// plays the piece that often; the result is the last file written.
PlayedPiece PlayNoteFile(DialogSession& session, std::string_view noteFile,
                         const std::function<void(HeadlessWindowSystem&)>& setUp = {}, int presses = 1);

// A test that plays for real: FluidSynth's "file" driver writes the sound into a WAV file of the
// test's own, with TimGM6mb as the SoundFont, and $TMPDIR is a folder of the test's own, so that the
// program's temporary files can be counted.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";  // Debian's timgm6mb-soundfont

class RealPlaybackTest : public ::testing::Test {
 protected:
  std::string WavPath() const { return m_out.Path() + "/sound.wav"; }
  long StopDialogs() const;

  TempDir m_tmp;          // $TMPDIR while the test runs
  TempDir m_out;          // the sound, and whatever else the test needs
  DialogSession session;  // its note folder is not in $TMPDIR
  ScopedEnv m_tmpDir{"TMPDIR", m_tmp.Path().c_str()};
  ScopedEnv m_driver{"NUV_AUDIO_DRIVER", "file"};
  ScopedEnv m_file{"NUV_AUDIO_FILE", WavPath().c_str()};
  ScopedEnv m_soundFont{"NUV_SOUNDFONT", kSoundFont};
};
