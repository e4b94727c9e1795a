// A collection rendered (or imported) in one command, into output folders: each file is done in a
// fresh copy of this process (fork), exactly as a nuv-cli of its own would do it, a given number of
// copies at a time. The program keeps process-wide state (the renderer's values carried between
// presses, the sequencer), so a process per piece is what keeps the pieces independent; forking it
// spares each the program's start. Each copy's messages go to a file in memory of its own, which
// this process reads when the copy has failed or was done with a message.
#pragma once

#include <string>
#include <vector>

// One kind of output of each input: its option and folder ("-o", "mid/") and its extension (".mid").
struct BatchOutput {
  std::string option, folder, extension;
};

struct BatchRequest {
  std::string command;  // "render", "import"
  std::vector<std::string> inputs;
  std::vector<BatchOutput> outputs;
  std::vector<std::string> options;  // passed to every input's command as given
  int jobs = 0;                      // inputs at a time; 0 for the number of processors
};

// Runs the command on every input with FOLDER/NAME.EXT for each output (NAME: the file's name
// without its extension), showing one progress line on a terminal. A failed input is told with its
// reason and the rest go on; so is one whose output is another input or another piece's output
// under any name, refused before any copy writes; one done with a message is told with it. Returns
// 1 when any failed, else 3 when any gave a message, else 0; 2 when two inputs of one name would
// write one output. `run` runs the command on one input, with the arguments "nuv-cli" would pass
// it, and returns its exit status.
int RunBatch(const BatchRequest& request, int (*run)(int argc, char** argv));
