// The blocks of score/Block.h: anonymous mappings of their own, or calloc under AddressSanitizer.
#include "score/Block.h"

#include <sys/mman.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define NUV_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NUV_BLOCKS_FROM_HEAP 1
#endif
#endif

void* AllocateBlockBytes(size_t size) {
#ifdef NUV_BLOCKS_FROM_HEAP
  return std::calloc(1, size);
#else
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
#endif
}

void FreeBlockBytes(void* block, size_t size) {
#ifdef NUV_BLOCKS_FROM_HEAP
  (void)size;
  std::free(block);
#else
  if (block) munmap(block, size);
#endif
}

bool BlocksAreMapped() {
#ifdef NUV_BLOCKS_FROM_HEAP
  return false;
#else
  return true;
#endif
}
