// The unit that marks are kept in and kernels work on: 64 bytes of text, one
// bit a byte in a 64-bit word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simd {

inline constexpr std::size_t kWordBytes = 64;

namespace {  // a copy for each file, kernels' too (simd/vector.h)

// The marks of the 64 bytes whose first is bit `shift` (0 to 63) of the
// word `first`, the rest in the word `next`: bit i for byte i. With no
// branch: at shift 0, all the bits of `next` are shifted out.
inline std::uint64_t marks_from(std::uint64_t first, std::uint64_t next, std::size_t shift) {
  return first >> shift | (next << 1) << (kWordBytes - 1 - shift);
}

}  // namespace

// A kernel that copies a word may read the word after it too: the bytes
// from a word's start on that must be readable for it.
inline constexpr std::size_t kReadAhead = 2 * kWordBytes;

}  // namespace simd
