// Putting a byte after each marked byte of a 64-byte word, as brdclone puts
// its copy number after each tagged character: the family of kernels, and
// the plain definition that the tests hold them to.
#pragma once

// Nothing with code of its own is included: an inline function compiled for
// AVX-512 or AVX2 could be the copy that the linker keeps for every caller.
#include <cstddef>
#include <cstdint>
#include <span>

#include "simd/kernels.h"
#include "simd/word.h"

namespace simd {

// Stores the 64 bytes at `bytes` at `out`, each byte whose bit is set in
// `marked` (bit i for bytes[i]) followed by `extra`, and returns the end of
// what they come to. Reads up to kReadAhead bytes from `bytes` on; stores
// up to kInsertStores bytes from `out` on, those past the end that it
// returns being of no use.
using InsertAfterMarked = unsigned char* (*)(unsigned char* out, const unsigned char* bytes,
                                             std::uint64_t marked, unsigned char extra);

// The most that a kernel stores: the moves' 64 bytes from the last of up to
// 64 marked bytes, with up to 63 extra bytes before it.
inline constexpr std::size_t kInsertStores = (kWordBytes - 1) + (kWordBytes - 1) + 2 + kWordBytes;

// One byte at a time: the definition.
unsigned char* insert_after_marked_plain(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                         unsigned char extra);
// A move of 64 bytes for the word, and one for each marked byte and what
// follows it, on any processor.
unsigned char* insert_after_marked_moves(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                         unsigned char extra);
// Eight bytes at a time by AVX2's byte shuffles, with no branch.
unsigned char* insert_after_marked_avx2(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                        unsigned char extra);
// Half a word at a time by AVX-512's byte expansion (VBMI2), with no branch.
unsigned char* insert_after_marked_avx512(unsigned char* out, const unsigned char* bytes,
                                          std::uint64_t marked, unsigned char extra);

// The family, best first, the plain definition last.
std::span<const Kernel<InsertAfterMarked>> insert_kernels();
// The one that this processor runs fastest, chosen at the first call.
InsertAfterMarked fastest_insert();

}  // namespace simd
