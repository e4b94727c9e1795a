// Large tables in blocks of their own from calloc: fresh pages of the system for a block this large,
// which cost no memory until they are written, so a short piece takes a few pages of the megabytes a
// long one may fill.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};

template <typename T>
using Block = std::unique_ptr<T, FreeBlock>;

// A zeroed T; throws std::bad_alloc when there is no memory for it.
template <typename T>
Block<T> NewBlock() {
  void* block = std::calloc(1, sizeof(T));
  if (!block) throw std::bad_alloc();
  return Block<T>(static_cast<T*>(block));
}
