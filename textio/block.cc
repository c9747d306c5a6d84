#include "textio/block.h"

#include <cstdio>
#include <cstdlib>

#include "textio/output_file.h"
#ifdef _WIN32
#include <malloc.h>
#endif

namespace textio {

namespace {

std::string_view program_name;

}  // namespace

void set_program_name(std::string_view program) { program_name = program; }

void out_of_memory() {
  remove_pending_output();
  // No memory to build a line in: the parts are written one after the other.
  if (!program_name.empty()) {
    std::fwrite(program_name.data(), 1, program_name.size(), stderr);
    std::fputs(": ", stderr);
  }
  std::fputs("out of memory\n", stderr);
  std::_Exit(1);
}

BlockMemory allocate_block(std::size_t size) {
#ifdef _WIN32
  void* block = _aligned_malloc(size, kPageSize);
#else
  // aligned_alloc() takes whole pages.
  const std::size_t pages = (size + kPageSize - 1) / kPageSize;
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
