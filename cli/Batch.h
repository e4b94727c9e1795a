// A collection rendered in one command, into an output folder: a given number of workers, each a
// copy of this process, take the note files one by one, and each note file is rendered in a fresh
// copy of its worker (fork), exactly as a nuv-cli of its own would render it. The program keeps
// process-wide state (the renderer's values carried between presses, the sequencer), so a process
// per piece is what keeps the pieces independent; forking it spares each the program's start.
#pragma once

#include <string>
#include <vector>

struct BatchRequest {
  std::vector<std::string> inputs;
  std::string midiFolder, wavFolder;  // "DIR/", or empty when that output is not asked for
  std::vector<std::string> options;   // the dialog's options, passed to every rendering as given
  int jobs = 0;                       // renderings at a time; 0 for the number of processors
};

// Renders every input to FOLDER/NAME.mid and FOLDER/NAME.wav (NAME: the file's name without its
// extension), showing one progress line on a terminal. A failed input is told with its reason and
// the rest go on. Returns 1 when any failed, else 3 when any gave a message, else 0; 2 when two
// inputs would write one output. `render` renders one input as "nuv-cli render" with these
// arguments does, and returns its exit status.
int RenderBatch(const BatchRequest& request, int (*render)(int argc, char** argv));
