// The calling thread's heap made ready on another thread; see FaultedHeap.h.
#include "FaultedHeap.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace {

// Under malloc's threshold for memory of its own mapping (128 KiB unless the user set one), so that
// the blocks come from the thread's heap and go back to it.
constexpr size_t kBlock = 120 * 1024;

}  // namespace

FaultedHeap::FaultedHeap(size_t bytes) {
  m_blocks.reserve(bytes / kBlock + 1);
  for (size_t taken = 0; taken < bytes; taken += kBlock)
    if (char* block = static_cast<char*>(std::malloc(kBlock))) m_blocks.push_back(block);
  m_stop = static_cast<char*>(std::malloc(1));
  // This thread touches none of the blocks until the writer has been joined. Without a writer
  // (no thread to be had) the blocks are only given back.
  try {
    m_writer = std::thread([blocks = m_blocks] {
      const long page = sysconf(_SC_PAGESIZE);
      const size_t step = page > 0 ? static_cast<size_t>(page) : 4096;
      for (char* block : blocks)
        for (size_t at = 0; at < kBlock; at += step) static_cast<volatile char*>(block)[at] = 0;
    });
  } catch (const std::system_error&) {
  }
}

void FaultedHeap::Release() {
  if (m_writer.joinable()) m_writer.join();
  for (char* block : m_blocks) std::free(block);
  m_blocks.clear();
}

FaultedHeap::~FaultedHeap() {
  Release();
  std::free(m_stop);
}
