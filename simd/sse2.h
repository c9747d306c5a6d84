// The vector operations that the kernels are written over, for SSE2:
// sixteen bytes at a time. Every x86-64 processor has SSE2.
//
// A kernel is a template over such a type (simd/vector.h says what it
// takes of one), instantiated for each instruction set in the set's file
// of kernels (simd/kernels_<set>.cc), compiled for it, and held in the
// set's implementation (simd/implementation.h).
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace simd {

struct Sse2 {
  using Vector = __m128i;
  static constexpr std::size_t kWidth = 16;

  static Vector load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  // Each byte of `v` that is `c`.
  static Vector is(Vector v, unsigned char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)));
  }
  static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
  // The bytes of `a` that are not in `b`.
  static Vector but_not(Vector a, Vector b) { return _mm_andnot_si128(b, a); }
  // Each byte of `v` from `low` to `high`, as unsigned values.
  static Vector in_range(Vector v, unsigned char low, unsigned char high) {
    const Vector held = _mm_max_epu8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(high))),
                                     _mm_set1_epi8(static_cast<char>(low)));
    return _mm_cmpeq_epi8(held, v);
  }
  // Bit i for byte i.
  static std::uint64_t bits(Vector v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
};

}  // namespace simd
