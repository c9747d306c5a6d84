// The line-end kernel, written once over a vector type V (simd::Sse2,
// simd::Avx2, simd::Neon) and instantiated for each in a file of its own,
// compiled for that instruction set: line_ends_sse2.cc, line_ends_avx2.cc
// and line_ends_neon.cc, each a row of line_end_kernels(). AVX-512 has a
// kernel of its own (line_ends_avx512.cc), which moves a word's bytes by
// compression and expansion, not mark by mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Nothing with code of its own is included: an inline function compiled
// here for AVX2 could be the copy that the linker keeps for every caller.
// (simd/text_mode_bytes.h gives each file a copy of its own.)
#include "simd/text_mode_bytes.h"
#include "textio/text_mode.h"

namespace simd {

// Each file that includes this one has a copy of its own (an unnamed
// namespace), so that none compiled for AVX2 serves another file.
namespace {

// The 64 bytes at `word` at `out` with the lone CRs in `crs` left out and a
// CR before each lone LF in `lfs` (bit i for word[i]); returns the end of
// what they come to. Reads the 64 bytes after the word too, and stores up
// to 64 bytes past that end. Up to each mark, the bytes as they are in one
// move of 64 (of which those before the mark count), then a CR before a
// lone LF, whose LF goes with the bytes after it, or nothing for a lone CR.
// The first two marks are taken with no test of whether they are there (no
// branch to guess wrong): one that is not there is taken as a mark of
// neither kind where the bytes to copy start, and moves nothing.
inline unsigned char* rewrite_marked_word(const unsigned char* word, std::uint64_t crs, std::uint64_t lfs,
                                          unsigned char* out) {
  std::uint64_t marks = crs | lfs;
  const unsigned char* from = word;
  const auto take_mark = [&] {
    constexpr std::uint64_t kLast = std::uint64_t{1} << 63;
    const int at = __builtin_ctzll(marks | kLast);
    const std::uint64_t mark = marks & (std::uint64_t{1} << at);
    // All ones when the mark is there: a mask, where a choice would be a
    // branch.
    const std::uint64_t is_there = std::uint64_t{0} - (mark >> at);
    const unsigned char* const there = from + (static_cast<std::uint64_t>(word + at - from) & is_there);
    std::memcpy(out, from, 64);
    out += there - from;
    *out = textio::kCarriageReturn;
    out += (lfs & mark) != 0 ? 1 : 0;
    from = there + ((crs & mark) != 0 ? 1 : 0);
    marks &= ~mark;
  };
  take_mark();
  take_mark();
  while (marks != 0) take_mark();
  std::memcpy(out, from, 64);
  return out + (word + 64 - from);
}

}  // namespace

// Words `first` to `last` of the text at `p` rewritten at `out` (see
// RewriteLineEnds), the lone CRs and LFs of each found V::kWidth bytes at
// a time, each byte with the one before it and the one after it.
template <typename V>
unsigned char* rewrite_line_end_words(const unsigned char* p, std::size_t first, std::size_t last,
                                      unsigned char* out) {
  static_assert(64 % V::kWidth == 0, "a word is whole vectors");
  for (std::size_t w = first; w <= last; ++w) {
    const unsigned char* const word = p + w * 64;
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    for (std::size_t part = 0; part < 64 / V::kWidth; ++part) {
      const unsigned char* const q = word + part * V::kWidth;
      const auto v = V::load(q);
      const auto lone_cr = lone_crs<V>(v, V::load(q + 1));
      const auto lone_lf = lone_lfs<V>(v, V::load(q - 1));
      crs |= V::bits(lone_cr) << (part * V::kWidth);
      lfs |= V::bits(lone_lf) << (part * V::kWidth);
    }
    out = rewrite_marked_word(word, crs, lfs, out);
  }
  return out;
}

// AVX-512's kernel, and the instantiations, each in its own file.
unsigned char* rewrite_line_end_words_avx512(const unsigned char* p, std::size_t first, std::size_t last,
                                             unsigned char* out);
unsigned char* rewrite_line_end_words_sse2(const unsigned char* p, std::size_t first, std::size_t last,
                                           unsigned char* out);
unsigned char* rewrite_line_end_words_avx2(const unsigned char* p, std::size_t first, std::size_t last,
                                           unsigned char* out);
unsigned char* rewrite_line_end_words_neon(const unsigned char* p, std::size_t first, std::size_t last,
                                           unsigned char* out);

}  // namespace simd
