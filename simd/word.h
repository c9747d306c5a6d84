// The unit that marks are kept in and kernels work on: 64 bytes of text, one
// bit a byte in a 64-bit word.
#pragma once

#include <cstddef>

namespace simd {

inline constexpr std::size_t kWordBytes = 64;

// A kernel that copies a word may read the word after it too: the bytes
// from a word's start on that must be readable for it.
inline constexpr std::size_t kReadAhead = 2 * kWordBytes;

}  // namespace simd
