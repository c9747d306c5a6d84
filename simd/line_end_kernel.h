// The line-end kernel, written once over a vector type V (simd::Sse2,
// simd::Avx2, simd::Neon), and AVX-512's own, which moves a word's bytes by
// compression and expansion, not mark by mark. A file of kernels
// (simd/kernels_<set>.cc) instantiates them for its instruction set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Nothing with code of its own is included: an inline function compiled
// here for AVX2 could be the copy that the linker keeps for every caller.
// (simd/text_mode_bytes.h gives each file a copy of its own.)
#include "simd/text_mode_bytes.h"
#include "textio/text_mode.h"
#if defined(__AVX512BW__)
#include "simd/avx512.h"
#endif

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

#if defined(__AVX512BW__)
// The same for AVX-512 (-mavx512bw and the rest of BRD_FLAGS_avx512): a
// word's lone CRs go in one compression, and its lone LFs take their CRs in
// two expansions, as in insert_after_marked_avx512(), not in a move for
// each. A board's lines end in one way, so the test of which kinds a word
// holds is one that the processor guesses right.
// In a space of two bits a byte, byte i takes bit 2i + 1 and the CR before
// it, if it has one, bit 2i; packing the bits taken keeps their order, so
// the odd ones among them, packed, are where the bytes themselves go: the
// bytes of an expansion of 32 bytes with a CR before each in `marked`.
inline __mmask64 own_bytes_after_crs(std::uint64_t marked) {
  constexpr std::uint64_t kEven = 0x5555555555555555;
  constexpr std::uint64_t kOdd = ~kEven;
  return _pext_u64(kOdd, kOdd | _pdep_u64(marked, kEven));
}

inline unsigned char* rewrite_line_end_words_avx512(const unsigned char* p, std::size_t first,
                                                    std::size_t last, unsigned char* out) {
  const __m512i crs = _mm512_set1_epi8(static_cast<char>(textio::kCarriageReturn));
  constexpr std::uint64_t kLow = 0xFFFFFFFF;
  for (std::size_t w = first; w <= last; ++w) {
    const unsigned char* const word = p + w * 64;
    const __m512i v = _mm512_loadu_si512(word);
    const std::uint64_t lone_cr = Avx512::bits(lone_crs<Avx512>(v, Avx512::load(word + 1)));
    const std::uint64_t lone_lf = Avx512::bits(lone_lfs<Avx512>(v, Avx512::load(word - 1)));
    if (lone_cr == 0) {
      // A CR before each lone LF, half a word at a time, so that each
      // half with its CRs fits in a vector.
      const std::uint64_t low = lone_lf & kLow;
      const std::uint64_t high = lone_lf >> 32;
      _mm512_storeu_si512(out, _mm512_mask_expandloadu_epi8(crs, own_bytes_after_crs(low), word));
      out += 32 + _mm_popcnt_u64(low);
      _mm512_storeu_si512(out, _mm512_mask_expandloadu_epi8(crs, own_bytes_after_crs(high), word + 32));
      out += 32 + _mm_popcnt_u64(high);
      continue;
    }
    // The bytes but the lone CRs, and the lone LFs among them.
    const std::uint64_t kept = ~static_cast<std::uint64_t>(lone_cr);
    const auto kept_bytes = static_cast<std::size_t>(_mm_popcnt_u64(kept));
    const __m512i bytes = _mm512_maskz_compress_epi8(kept, v);
    if (lone_lf == 0) {
      _mm512_storeu_si512(out, bytes);
      out += kept_bytes;
      continue;
    }
    // As above, from the kept bytes; those past them are stored but not
    // counted.
    const std::uint64_t marked = _pext_u64(lone_lf, kept);
    const std::uint64_t low = marked & kLow;
    const std::uint64_t high = marked >> 32;
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(crs, own_bytes_after_crs(low), bytes));
    out += (kept_bytes < 32 ? kept_bytes : 32) + _mm_popcnt_u64(low);
    const __m512i upper = _mm512_maskz_compress_epi8(~kLow, bytes);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(crs, own_bytes_after_crs(high), upper));
    out += (kept_bytes > 32 ? kept_bytes - 32 : 0) + _mm_popcnt_u64(high);
  }
  return out;
}

#endif

}  // namespace
}  // namespace simd
