// Large tables in blocks of their own, mapped from the system: zeroed pages that cost no memory
// until they are written, whatever the block's size and however long the process has run, so a
// short piece takes a few pages of the megabytes a long one may fill. (From calloc, a block below
// malloc's mmap threshold is zeroed page by page at once, and glibc raises that threshold when a
// large block is freed, so in a long-lived window every block would come zeroed from the heap.)
#pragma once

#include <cstddef>
#include <memory>
#include <new>

// `size` zeroed bytes, or nullptr when there is no memory for them; FreeBlockBytes gives them back.
void* AllocateBlockBytes(size_t size);
void FreeBlockBytes(void* block, size_t size);
// Whether the blocks are mappings of their own; under AddressSanitizer they come from calloc, whose
// blocks it fences, so that a write past a table's end is caught.
bool BlocksAreMapped();

template <typename T>
struct FreeBlock {
  void operator()(T* block) const { FreeBlockBytes(block, sizeof(T)); }
};

template <typename T>
using Block = std::unique_ptr<T, FreeBlock<T>>;

// A zeroed T; throws std::bad_alloc when there is no memory for it.
template <typename T>
Block<T> NewBlock() {
  void* block = AllocateBlockBytes(sizeof(T));
  if (!block) throw std::bad_alloc();
  return Block<T>(static_cast<T*>(block));
}
