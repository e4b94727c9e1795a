// The front and its twin. nuv-cli is linked statically, which spares it the dynamic loader's work at
// every start, but a statically linked program cannot safely open a shared library. So the front
// does everything that needs none itself and hands each command that needs libfluidsynth (sound,
// WAV files) or libzip (.mxl scores) to its twin: the same program, dynamically linked, started in
// the same process with the same arguments. MusicXML scores go to the twin too: the XML reader and
// pugixml, with the C++ library's streams and locales that pugixml's archive brings, stay out of the
// front, which starts for every note file rendered.
#pragma once

// The twin's file name: beside the front in a build, in the helper programs' folder once installed.
constexpr const char* kTwinName = "nuv-cli-dynamic";

// Whether this command line is the twin's: play, a render with --wav, or any argument that names a
// MusicXML or .mxl score (the importers choose the format by the extension alone).
bool NeedsRuntimeLibraries(int argc, char** argv);

// Runs the twin in this process with these arguments, found beside this program's own file, else
// where the install puts it. Returns only when it could not be run, having said why on stderr.
int HandOverToTwin(char** argv);
