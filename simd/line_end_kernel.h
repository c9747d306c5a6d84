// The line-end marking kernel, written once over a vector type V (simd::Sse2,
// simd::Avx2, simd::Neon) and instantiated for each in a file of its own,
// compiled for that instruction set: line_ends_sse2.cc, line_ends_avx2.cc
// and line_ends_neon.cc, each a row of line_end_kernels().
#pragma once

#include <cstddef>
#include <cstdint>

// Nothing with code of its own is included: an inline function compiled
// here for AVX2 could be the copy that the linker keeps for every caller.
#include "textio/text_mode.h"

namespace simd {

// The marks of words `first` to `last` of the block at `p` (each with a byte
// on either side of it in the block), as line_end_marks_of() defines them,
// V::kWidth bytes at a time, each with the byte before and the one after it.
template <typename V>
void mark_line_end_words(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* crs,
                         std::uint64_t* lfs) {
  static_assert(64 % V::kWidth == 0, "a word is whole vectors");
  for (std::size_t word = first; word <= last; ++word) {
    std::uint64_t cr_bits = 0;
    std::uint64_t lf_bits = 0;
    for (std::size_t part = 0; part < 64 / V::kWidth; ++part) {
      const unsigned char* q = p + word * 64 + part * V::kWidth;
      const auto v = V::load(q);
      const auto lone_cr = V::but_not(V::is(v, textio::kCarriageReturn), V::is(V::load(q + 1), '\n'));
      const auto lone_lf = V::but_not(V::is(v, '\n'), V::is(V::load(q - 1), textio::kCarriageReturn));
      cr_bits |= V::bits(lone_cr) << (part * V::kWidth);
      lf_bits |= V::bits(lone_lf) << (part * V::kWidth);
    }
    crs[word] = cr_bits;
    lfs[word] = lf_bits;
  }
}

// The instantiations, each in its own file.
void mark_line_end_words_sse2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* crs,
                              std::uint64_t* lfs);
void mark_line_end_words_avx2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* crs,
                              std::uint64_t* lfs);
void mark_line_end_words_neon(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* crs,
                              std::uint64_t* lfs);

}  // namespace simd
