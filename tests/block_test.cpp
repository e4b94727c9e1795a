// The large tables' blocks: zeroed, and costing memory only for the pages written, also in a process
// whose malloc has grown its mmap threshold by freeing a large block, as a long-lived window's does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "score/Block.h"

namespace {

struct FourMegabytes {
  unsigned char bytes[4 << 20];
};

long ResidentBytes() {
  long pages = -1, resident = -1;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(Block, IsZeroedAndCostsOnlyThePagesWrittenAfterALargeHeapBlockWasFreed) {
  if (!BlocksAreMapped()) GTEST_SKIP() << "blocks come from calloc under AddressSanitizer";
  // glibc raises its mmap threshold to the size of a mapped block freed; then a heap of room that
  // was never written, which calloc would take and zero page by page.
  void* volatile large = std::malloc(16 << 20);
  std::free(large);
  void* volatile room = std::malloc(8 << 20);
  std::free(room);
  const long before = ResidentBytes();
  ASSERT_GT(before, 0);
  Block<FourMegabytes> block = NewBlock<FourMegabytes>();
  block->bytes[0] = 1;
  block->bytes[sizeof block->bytes - 1] = 2;
  const long after = ResidentBytes();
  EXPECT_LT(after - before, 1 << 20);
  for (size_t i = 1; i < sizeof block->bytes - 1; i += 4096) ASSERT_EQ(block->bytes[i], 0) << i;
}

}  // namespace
