// fuzz/run's seeds from the hostile note files of the tests (tests/support/HostileInput.h): each
// file's bytes at the tests' size into FOLDER, one file a seed. A folder is no seed; a pipe's seed is
// the bytes it carries.
//
//   hostile_seeds FOLDER
#include <cstdio>
#include <string>

#include "support/HostileInput.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: hostile_seeds FOLDER\n", stderr);
    return 2;
  }
  int number = 0;
  for (const HostileInput& input : HostileInputs()) {
    if (!input.bytes) continue;
    const std::string bytes = input.bytes(input.small);
    const std::string path = std::string(argv[1]) + "/hostile-" + std::to_string(++number) + ".nta";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
