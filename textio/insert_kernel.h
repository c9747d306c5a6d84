// The kernels of DestStream::write_word_marked() that put a byte after each
// marked byte of a word with no branch, each in a file of its own compiled
// for its instruction set: insert_kernel_avx512.cc, by AVX-512's byte
// expansion, and insert_kernel_avx2.cc, by AVX2's byte shuffles.
#pragma once

// Nothing with code of its own is included: an inline function compiled for
// AVX-512 or AVX2 could be the copy that the linker keeps for every caller.
#include <cstddef>
#include <cstdint>

namespace textio {

// The most that a kernel stores from `out` on: 128 bytes, two stores of 64
// bytes or eight of 16, each from where the one before it ended.
inline constexpr std::size_t kInsertStores = std::size_t{2} * 64;

// Each stores the 64 bytes at `bytes` at `out`, each byte whose bit is set
// in `marked` (bit i for bytes[i]) followed by `extra`, and returns the end
// of what they come to. Reads only the 64 bytes; stores up to kInsertStores
// bytes from `out` on, those past the end that it returns being of no use.
unsigned char* insert_after_marked_avx512(unsigned char* out, const unsigned char* bytes,
                                          std::uint64_t marked, unsigned char extra);
unsigned char* insert_after_marked_avx2(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                        unsigned char extra);

}  // namespace textio
