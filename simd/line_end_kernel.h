// The line-end kernel, written once over a vector type V (simd/vector.h).
// A file of kernels (simd/kernels_<set>.cc) instantiates it for its
// instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/text_mode.h"
#include "simd/vector.h"
#include "simd/word.h"

namespace simd {
namespace {  // a copy for each file of kernels (simd/vector.h)

// Words `first` to `last` of the text at `p` rewritten at `out` (see
// RewriteLineEnds), the lone CRs and LFs of each found V::kWidth bytes at
// a time, each byte with the one before it and the one after it.
template <typename V>
unsigned char* rewrite_line_end_words(const unsigned char* p, std::size_t first, std::size_t last,
                                      unsigned char* out, bool& lone_cr) {
  static_assert(kWordBytes % V::kWidth == 0, "a word is whole vectors");
  // In a register, not through `lone_cr`, which a store to `out` may alias.
  std::uint64_t any_crs = 0;
  for (std::size_t w = first; w <= last; ++w) {
    const unsigned char* const word = p + w * kWordBytes;
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    for (std::size_t at = 0; at < kWordBytes; at += V::kWidth) {
      const auto v = V::load(word + at);
      crs |= V::bits(lone_crs<V>(v, V::load(word + at + 1))) << at;
      lfs |= V::bits(lone_lfs<V>(v, V::load(word + at - 1))) << at;
    }
    any_crs |= crs;
    out = rewrite_word<V>(word, crs, lfs, out);
  }
  if (any_crs != 0) lone_cr = true;
  return out;
}

}  // namespace
}  // namespace simd
