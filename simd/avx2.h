// The vector operations of simd/sse2.h for AVX2: thirty-two bytes at
// a time. Only for files compiled for AVX2 (-mavx2), which run only where
// the processor has it.
#pragma once

#ifndef __AVX2__
#error "simd/avx2.h is for files compiled for AVX2"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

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
};

}  // namespace simd
