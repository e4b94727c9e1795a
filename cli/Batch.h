// A collection rendered (or imported) in one command, into output folders. A few copies of this
// process (fork), the workers, take the pieces one after another from a list they share with the
// command and run each exactly as a nuv-cli of its own would, its messages caught in a file in
// memory; each worker tells the command what each piece came to. No process is made per piece: a
// worker is made again only to take over from one that a signal or a crash ended.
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
  int jobs = 0;                      // workers; 0 for the number of processors
};

// What a piece's command tells its collection beside its exit status and its messages; set by the
// command as it goes, and read by the worker once the piece is done.
struct PieceNotes {
  bool withoutKudum = false;  // rendered with no kudüm heard
  long long audioMs = 0;      // the length of the audio file written
};
PieceNotes& CurrentPieceNotes();

// Runs the command on every input with FOLDER/NAME.EXT for each output (NAME: the file's name
// without its extension), showing one progress line on a terminal. Each piece that said anything is
// told with its name and what it said, the rest go on; a piece whose output is another input or
// another piece's output under any name is refused before anything is written. The last line counts
// the pieces: clean, approximated, without kudüm, failed. Returns 1 when any failed, else 3 when any
// gave a message, else 0; 2 when two inputs of one name would write one output. `run` runs the
// command on one input, with the arguments "nuv-cli" would pass it, and returns its exit status.
int RunBatch(const BatchRequest& request, int (*run)(int argc, char** argv));
