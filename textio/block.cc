/*
 * Pairs a page-aligned allocation with the release call that matches it on each platform, so the
 * deleter in BlockMemory suits the block it holds.
 */
#include "textio/block.h"

#include <cstdlib>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace textio {

BlockMemory allocate_block(std::size_t size) {
#ifdef _WIN32
  void* block = _aligned_malloc(size, kPageSize);
#else
  // aligned_alloc() takes whole pages.
  const std::size_t pages = (size + kPageSize - 1) / kPageSize;
  // For 5000 bytes, pages is 2 and 8192 bytes are requested.
  void* block = std::aligned_alloc(kPageSize, pages * kPageSize);
#endif
  if (block == nullptr) out_of_memory();
  return BlockMemory(static_cast<unsigned char*>(block));
}

void BlockFree::operator()(unsigned char* p) const {
#ifdef _WIN32
  _aligned_free(p);
#else
  std::free(p);
#endif
}

}  // namespace textio
