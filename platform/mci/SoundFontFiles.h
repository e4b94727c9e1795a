// The SoundFont files as the synthesizer reads them. FluidSynth loads a preset's samples only when
// a channel chooses it, reading the file again then; so each SoundFont the sequencer loads is kept
// open from its loading, and FluidSynth reads it through these callbacks from that open file: the
// samples come from the file that was loaded, even once it has been removed or renamed over.
#pragma once

#include <fluidsynth.h>

#include <string>

// Opens `path` for the synthesizer from now on, in place of a file kept for it before; false when
// it cannot be opened (FluidSynth then fails to open it itself and says why).
bool KeepSoundFontFile(const std::string& path);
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
