// Putting a byte after each marked byte of a 64-byte word, as brdclone puts
// its copy number after each tagged character, and telling where those bytes
// went, for the copies that put their own numbers there: the plain
// definitions that the tests hold the kernels to, and the kernels that any
// processor runs. The vector types' own are helpers of theirs (simd/avx2.h,
// simd/avx512.h), chosen by simd/vector.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/word.h"

namespace simd {

// A kernel (InsertAfterMarked, simd/implementation.h) reads up to
// kReadAhead bytes from `bytes` on, and stores up to kInsertStores bytes
// from `out` on, those past the end that it returns being of no use: the
// moves' 64 bytes from the last of up to 64 marked bytes, with up to 63
// extra bytes before it.
inline constexpr std::size_t kInsertStores = (kWordBytes - 1) + (kWordBytes - 1) + 2 + kWordBytes;

// Where the extra bytes of a word go: the k-th marked byte (from 0), byte i
// of the word, has its extra byte at `at` + i + k + 1, where `at` is the
// place of the word's first byte. A kernel (PlaceInserted,
// simd/implementation.h) stores up to kPlaceStores places from `places` on,
// those past the ones that it returns the end of being of no use.
inline constexpr std::size_t kPlaceStores = kWordBytes;

// One byte at a time: the definition.
unsigned char* insert_after_marked_plain(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                         unsigned char extra);
// A move of 64 bytes for the word, and one for each marked byte and what
// follows it, on any processor.
unsigned char* insert_after_marked_moves(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                         unsigned char extra);

// The places of a word's extra bytes, one bit at a time: the definition.
std::uint32_t* place_inserted_plain(std::uint32_t* places, std::uint32_t at, std::uint64_t marked);
// One mark at a time, the first few with no test, on any processor.
std::uint32_t* place_inserted_by_marks(std::uint32_t* places, std::uint32_t at, std::uint64_t marked);

}  // namespace simd
