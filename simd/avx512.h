// The vector operations of simd/sse2.h for AVX-512, sixty-four bytes at a
// time, with compression and expansion for the stores; only for files
// compiled with BRD_FLAGS_avx512. A condition is a byte that is zero where
// it holds (a test is one xor, "either" a minimum, "both" an or): the tag
// kernel held in mask registers marked at half the speed.
#pragma once

#ifndef __AVX512BW__
#error "simd/avx512.h is for files compiled for AVX-512"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "simd/text_mode.h"
#include "simd/vector.h"

namespace simd {

struct Avx512 {
  using Vector = __m512i;
  static constexpr std::size_t kWidth = 64;

  static Vector load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static Vector is(Vector v, unsigned char c) { return _mm512_xor_si512(v, splat(c)); }
  static Vector either(Vector a, Vector b) { return _mm512_min_epu8(a, b); }
  static Vector both(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  // Where `b` holds, a byte of one or more.
  static Vector but_not(Vector a, Vector b) { return _mm512_or_si512(a, _mm512_subs_epu8(splat(1), b)); }
  static Vector in_range(Vector v, unsigned char low, unsigned char high) {
    return _mm512_subs_epu8(_mm512_sub_epi8(v, splat(low)), splat(static_cast<unsigned char>(high - low)));
  }
  static std::uint64_t bits(Vector v) { return _mm512_testn_epi8_mask(v, v); }

  // As Avx2::any_of(), each 16 bytes shuffled within themselves.
  template <unsigned char... kBytes>
  static Vector any_of(Vector v) {
    static constexpr ShuffleSet kSet = shuffle_set<kBytes...>();
    const Vector table = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSet.by_low_half)));
    Vector found = _mm512_xor_si512(_mm512_shuffle_epi8(table, v), v);
    for (std::size_t i = 0; i < kSet.left_overs; ++i) found = either(found, is(v, kSet.left_over[i]));
    return found;
  }

  // The word's line ends rewritten (simd::rewrite_word()): its lone CRs go
  // in one compression, and its lone LFs take their CRs in two expansions,
  // not in a move for each. A board's lines end in one way, so the test of
  // which kinds a word holds is one that the processor guesses right.
  static unsigned char* rewrite_word(const unsigned char* word, std::uint64_t crs, std::uint64_t lfs,
                                     unsigned char* out) {
    const Vector crs_ = splat(kCarriageReturn);
    if (crs == 0) {
      // Half a word at a time, so that each half with its CRs fits in a vector.
      for (std::size_t half = 0; half < 2; ++half) {
        const std::uint64_t marked = lfs >> (32 * half) & kHalf;
        _mm512_storeu_si512(out,
                            _mm512_mask_expandloadu_epi8(crs_, own_places(marked, true), word + 32 * half));
        out += 32 + _mm_popcnt_u64(marked);
      }
      return out;
    }
    // The bytes but the lone CRs, and the lone LFs among them.
    const std::uint64_t kept = ~crs;
    const auto kept_bytes = static_cast<std::size_t>(_mm_popcnt_u64(kept));
    const Vector bytes = _mm512_maskz_compress_epi8(kept, load(word));
    if (lfs == 0) {
      _mm512_storeu_si512(out, bytes);
      return out + kept_bytes;
    }
    // As above, from the kept bytes; those past them are stored but not
    // counted.
    const std::uint64_t marked = _pext_u64(lfs, kept);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(crs_, own_places(marked & kHalf, true), bytes));
    out += (kept_bytes < 32 ? kept_bytes : 32) + _mm_popcnt_u64(marked & kHalf);
    const Vector upper = _mm512_maskz_compress_epi8(~kHalf, bytes);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(crs_, own_places(marked >> 32, true), upper));
    return out + (kept_bytes > 32 ? kept_bytes - 32 : 0) + _mm_popcnt_u64(marked >> 32);
  }

  // The insertion (InsertAfterMarked) half a word at a time by expansion,
  // with no branch.
  static unsigned char* insert_after_marked(unsigned char* out, const unsigned char* bytes,
                                            std::uint64_t marked, unsigned char extra) {
    for (std::size_t half = 0; half < 2; ++half) {
      const std::uint64_t marks = marked >> (32 * half) & kHalf;
      // Expanded from a register: the form that loads its bytes itself took
      // 5.0-5.2 ns a word against 4.4 on AMD's Zen 4.
      const Vector own_bytes =
          _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * half)));
      _mm512_storeu_si512(out, _mm512_mask_expand_epi8(splat(extra), own_places(marks, false), own_bytes));
      out += 32 + _mm_popcnt_u64(marks);
    }
    return out;
  }

 private:
  static constexpr std::uint64_t kHalf = 0xFFFFFFFF;

  static Vector splat(unsigned char c) { return _mm512_set1_epi8(static_cast<char>(c)); }

  // Where the 32 bytes of half a word go when each byte marked in `marked`
  // takes one more beside it, `before` it or after it. In a space of two
  // bits a byte, byte i takes one of bits 2i and 2i + 1 and the byte beside
  // it, if it has one, the other; packing the bits taken keeps their order,
  // so the byte's own bits among them, packed, are where it goes.
  static __mmask64 own_places(std::uint64_t marked, bool before) {
    constexpr std::uint64_t kEven = 0x5555555555555555;
    const std::uint64_t own = before ? ~kEven : kEven;
    return _pext_u64(own, own | _pdep_u64(marked, ~own));
  }
};

}  // namespace simd
