// The SoundFont files as the synthesizer reads them. FluidSynth loads a preset's samples only when
// a channel chooses it, reading the file again then; so each SoundFont the sequencer loads is kept
// open from its loading, and FluidSynth reads it through these callbacks from that open file: the
// samples come from the file that was loaded, even once it has been removed or renamed over.
#pragma once

#include <fluidsynth.h>

#include <string>
#include <vector>

// The numbers of RIFF files (a SoundFont, a WAV file): little-endian, of 16 and of 32 bits.
unsigned Little16(const char* bytes);
unsigned Little32(const char* bytes);

// Opens `path` for the synthesizer from now on, in place of a file kept for it before; false when
// it cannot be opened (FluidSynth then fails to open it itself and says why).
bool KeepSoundFontFile(const std::string& path);
// Whether the file `path` names is no longer the one kept for it as it was kept: another file put in
// its place, or the kept one written over since. False when nothing is there (a SoundFont removed
// goes on sounding from the kept file).
bool KeptSoundFontChanged(const std::string& path);
// A part of the kept file of `path`: the presets of `keys` (bank * 128 + program, sorted) and the
// instruments they play, with the headers of the samples those play, each sample where it is in the
// file, so that those presets sound as they do from the whole file while FluidSynth reads only their
// tables (a General MIDI SoundFont's tables are most of its loading) and, of an SF3, decodes only
// their samples to learn their lengths (all of them take a second). The name to load the part by, which these callbacks
// open; "" when the file is no SoundFont that can be cut so (then the whole is loaded, and says what is wrong).
std::string KeepSoundFontPart(const std::string& path, const std::vector<int>& keys);
// The SoundFont at `fd` cut so: the part is the file's bytes before `tablesAt` (its preset data),
// with the RIFF length `riffLength` in place of the file's, then `tables`, the new preset data.
// False when the file is not a SoundFont whose preset data can be cut (the tables out of order or
// pointing outside themselves, the preset data not the file's last chunk).
struct SoundFontPart {
  long long tablesAt = 0;
  unsigned riffLength = 0;
  std::vector<char> tables;
};
bool CutSoundFont(int fd, const std::vector<int>& keys, SoundFontPart* part);
// Lets the kept file of `path` go. What FluidSynth has open of it stays readable until it closes it.
void ReleaseSoundFontFile(const std::string& path);

// FluidSynth's file callbacks (fluid_sfloader_set_callbacks): a kept file is read from its open
// descriptor, any other file as named. Called from whichever thread loads samples, the audio
// driver's among them.
void* OpenSoundFont(const char* path);
int ReadSoundFont(void* buffer, fluid_long_long_t count, void* handle);
int SeekSoundFont(void* handle, fluid_long_long_t offset, int origin);
fluid_long_long_t TellSoundFont(void* handle);
int CloseSoundFont(void* handle);
