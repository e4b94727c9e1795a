// Note files made to hurt the reader, the scanner and the walk: lines past their limits, texts of
// one symbol, nesting and marks by the thousand, bytes no text holds, and a path that is a pipe or a
// folder. Each is made at a size: the tests make them small, bench/hostile_bench.cpp at full size.
// Plain C++ with no test framework, for the benchmarks too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

struct HostileInput {
  enum class Kind { File, Fifo, Folder };
  const char* name;  // as a message shows it
  Kind kind;
  std::string (*bytes)(size_t size);  // what the file holds (a pipe carries it); none for a folder
  size_t small, full;                 // the size for the tests and for the benchmark
};

const std::vector<HostileInput>& HostileInputs();

// One of them made at a size in `folder`: a file, a named pipe a child of this process writes into
// (for one reader; the child is ended with the object), or a folder. Removed with the object.
class HostileFile {
 public:
  HostileFile(const HostileInput& input, size_t size, const std::string& folder);
  ~HostileFile();
  HostileFile(const HostileFile&) = delete;
  HostileFile& operator=(const HostileFile&) = delete;

  const std::string& Path() const { return m_path; }
  bool Made() const { return m_made; }

 private:
  std::string m_path;
  pid_t m_writer = -1;
  bool m_made = false;
};
