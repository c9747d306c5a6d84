// The vector operations of simd/sse2.h for AVX2: thirty-two bytes at
// a time, with a byte shuffle for a set of bytes and for the insertion.
// Only for files compiled for AVX2 (-mavx2), which run only where the
// processor has it.
#pragma once

#ifndef __AVX2__
#error "simd/avx2.h is for files compiled for AVX2"
#endif

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "simd/vector.h"

namespace simd {

struct Avx2 {
  using Vector = __m256i;
  static constexpr std::size_t kWidth = 32;

  static Vector load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Vector is(Vector v, unsigned char c) {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c)));
  }
  static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector but_not(Vector a, Vector b) { return _mm256_andnot_si256(b, a); }
  static Vector in_range(Vector v, unsigned char low, unsigned char high) {
    const Vector held = _mm256_max_epu8(_mm256_min_epu8(v, _mm256_set1_epi8(static_cast<char>(high))),
                                        _mm256_set1_epi8(static_cast<char>(low)));
    return _mm256_cmpeq_epi8(held, v);
  }
  static std::uint64_t bits(Vector v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }

  // Each byte of `v` that is one of kBytes: the byte of the set with its
  // low half, picked by a shuffle (which gives zero for a byte of 0x80 or
  // more), compared with it.
  template <unsigned char... kBytes>
  static Vector any_of(Vector v) {
    static constexpr ShuffleSet kSet = shuffle_set<kBytes...>();
    const Vector table =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kSet.by_low_half)));
    Vector found = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
    for (std::size_t i = 0; i < kSet.left_overs; ++i) found = either(found, is(v, kSet.left_over[i]));
    return found;
  }

  // The insertion (InsertAfterMarked), eight bytes at a time with their
  // extra bytes in one vector of sixteen, spread by a byte shuffle, with no
  // branch.
  static unsigned char* insert_after_marked(unsigned char* out, const unsigned char* bytes,
                                            std::uint64_t marked, unsigned char extra) {
    const __m128i extras = _mm_set1_epi8(static_cast<char>(extra));
    for (std::size_t eighth = 0; eighth < 8; ++eighth) {
      const unsigned m = marked >> (8 * eighth) & 0xFF;
      const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * eighth));
      const __m128i spread = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpreads[m].lanes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_shuffle_epi8(_mm_unpacklo_epi64(eight, extras), spread));
      out += 8 + _mm_popcnt_u32(m);
    }
    return out;
  }

 private:
  // For each pattern of marks over 8 bytes, the shuffle that spreads them
  // over up to 16 with the extra byte (lane 8 of the input) after each
  // marked one.
  struct Spread {
    alignas(16) unsigned char lanes[16];
  };
  static constexpr std::array<Spread, 256> kSpreads = [] {
    std::array<Spread, 256> all{};
    for (unsigned m = 0; m < 256; ++m) {
      unsigned at = 0;
      for (unsigned j = 0; j < 8; ++j) {
        all[m].lanes[at++] = static_cast<unsigned char>(j);
        if (m >> j & 1) all[m].lanes[at++] = 8;
      }
      while (at < 16) all[m].lanes[at++] = 8;
    }
    return all;
  }();
};

}  // namespace simd
