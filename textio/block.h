#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace textio {

// Files are read and written in blocks of this size. Fewer, larger reads and
// writes cost the system less per byte; two blocks of this size are most of
// what a program holds in memory, whatever the size of the file.
inline constexpr std::size_t kBlockSize = std::size_t{512} * 1024;

// Blocks start on a page: the kernel copies into and out of them fastest
// from there.
inline constexpr std::size_t kPageSize = 4096;

// Ends the run when memory has run out: the programs have no way on without
// the memory they ask for. The hidden file of an output being written is
// removed, standard error says "PROGRAM: out of memory", and the exit status
// is 1. Both are in out_of_memory.cc, above the allocator.
[[noreturn]] void out_of_memory();
// The program that out_of_memory() speaks for; the console names it.
void set_program_name(std::string_view program);

struct BlockFree {
  void operator()(unsigned char* p) const;
};
using BlockMemory = std::unique_ptr<unsigned char[], BlockFree>;

// `size` bytes on a page boundary, not cleared: clearing would touch every
// page of the block, however little of it a small file takes.
BlockMemory allocate_block(std::size_t size);

}  // namespace textio
