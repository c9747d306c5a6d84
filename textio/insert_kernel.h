// The byte expansion of AVX-512 (VBMI2) for DestStream::write_word_marked(),
// in a file of its own compiled for it: insert_kernel_avx512.cc.
#pragma once

// Nothing with code of its own is included: an inline function compiled for
// AVX-512 could be the copy that the linker keeps for every caller.
#include <cstddef>
#include <cstdint>

namespace textio {

// The most that insert_after_marked_avx512() stores from `out` on: two
// vectors of 64 bytes, each from where the half word before it ended.
inline constexpr std::size_t kInsertStores = std::size_t{2} * 64;

// Stores the 64 bytes at `bytes` at `out`, each byte whose bit is set in
// `marked` (bit i for bytes[i]) followed by `extra`, and returns the end of
// what they come to. Reads only the 64 bytes; stores up to kInsertStores
// bytes from `out` on, those past the end that it returns being of no use.
unsigned char* insert_after_marked_avx512(unsigned char* out, const unsigned char* bytes,
                                          std::uint64_t marked, unsigned char extra);

}  // namespace textio
