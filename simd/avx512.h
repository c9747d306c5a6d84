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

  // Where the insertion's extra bytes go (PlaceInserted), sixteen at a
  // time: the marked bytes' own places, compressed, and k + 1 added to the
  // k-th, in bytes, then widened; a word has more than sixteen marks only on
  // a board of little but tags.
  static std::uint32_t* place_inserted(std::uint32_t* places, std::uint32_t at, std::uint64_t marked) {
    alignas(64) static constexpr unsigned char kPlaces[kWidth] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    const Vector own = _mm512_load_si512(kPlaces);
    // At most 63 + 63 + 1: a byte holds it.
    const Vector extra =
        _mm512_add_epi8(_mm512_maskz_compress_epi8(marked, own), _mm512_add_epi8(own, splat(1)));
    const Vector first = _mm512_set1_epi32(static_cast<int>(at));
    // The masked forms: GCC 12 takes the undefined vector of the others for
    // an uninitialized one.
    const auto widened = [&](__m128i sixteen) {
      return _mm512_add_epi32(first, _mm512_maskz_cvtepu8_epi32(0xFFFF, sixteen));
    };
    const auto count = static_cast<std::size_t>(_mm_popcnt_u64(marked));
    _mm512_storeu_si512(places, widened(_mm512_maskz_extracti32x4_epi32(0xF, extra, 0)));
    if (count > 16) {
      _mm512_storeu_si512(places + 16, widened(_mm512_maskz_extracti32x4_epi32(0xF, extra, 1)));
      _mm512_storeu_si512(places + 32, widened(_mm512_maskz_extracti32x4_epi32(0xF, extra, 2)));
      _mm512_storeu_si512(places + 48, widened(_mm512_maskz_extracti32x4_epi32(0xF, extra, 3)));
    }
    return places + count;
  }

 private:
  static constexpr std::uint64_t kHalf = 0xFFFFFFFF;

  // A constant that the compiler cannot make again: left to itself, GCC
  // makes each of the tag kernel's constants anew in every turn of its loop,
  // two instructions each, where there are registers to hold them all.
  static Vector splat(unsigned char c) {
    Vector v = _mm512_set1_epi8(static_cast<char>(c));
    asm("" : "+v"(v));
    return v;
  }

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
