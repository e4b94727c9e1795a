// Memory of the calling thread's heap, made ready on another thread while this one goes on, for a
// burst of allocations that follows. The synthesizer and a SoundFont's preset tables are thousands
// of small allocations on fresh pages, and the kernel takes about 4 µs to map each page at its first
// write: made and loaded on fresh memory they spend a third of their time in page faults.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

class FaultedHeap {
 public:
  // Takes `bytes` of this thread's heap and starts writing a byte of each page on a thread of its own.
  explicit FaultedHeap(size_t bytes);
  FaultedHeap(const FaultedHeap&) = delete;
  FaultedHeap& operator=(const FaultedHeap&) = delete;
  ~FaultedHeap();

  // Waits for the writer, then gives the memory back to the heap, where this thread's next
  // allocations find it mapped. Once only; the destructor does it if nobody did.
  void Release();

 private:
  std::vector<char*> m_blocks;
  // Allocated after the blocks and kept until the end, so that the freed blocks are not the top of
  // the heap, which malloc would give back to the system at once.
  char* m_stop = nullptr;
  std::thread m_writer;
};
