// Byte tests for the AVX-512 marking kernels, which work their rules out in
// vector registers. A compare of 64 bytes gives a mask register, and the
// tag kernel written with a mask for each test and join marked the bench's
// board 1.3 times as fast as AVX2's; kept as the top bit of each byte until
// the marks, the conditions take the vector units, and it marked the board
// 1.9 times as fast. Only for files compiled for AVX-512 (-mavx512bw).
#pragma once

#ifndef __AVX512BW__
#error "simd/avx512.h is for files compiled for AVX-512"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace simd::avx512 {

inline __m512i splat(unsigned char c) { return _mm512_set1_epi8(static_cast<char>(c)); }

// Zero where the byte of `x` is `c`.
inline __m512i differs(__m512i x, unsigned char c) { return _mm512_xor_si512(x, splat(c)); }

// Zero where the byte of `x` is `c` and that of `y` is `d`.
inline __m512i differs(__m512i x, unsigned char c, __m512i y, unsigned char d) {
  return _mm512_ternarylogic_epi32(differs(x, c), y, splat(d), 0xF6);  // a | (b ^ c)
}

// The top bit of a byte set where `difference` is zero and clear elsewhere;
// the lower bits mean nothing.
inline __m512i where_zero(__m512i difference) { return _mm512_subs_epu8(splat(0x80), difference); }

// Joins of conditions held as top bits (or of differences, bit by bit).
inline __m512i either(__m512i a, __m512i b, __m512i c) { return _mm512_ternarylogic_epi32(a, b, c, 0xFE); }
inline __m512i but_not(__m512i a, __m512i b) { return _mm512_ternarylogic_epi32(a, b, b, 0x30); }
// `a` or `b` and not `c`.
inline __m512i or_but_not(__m512i a, __m512i b, __m512i c) {
  return _mm512_ternarylogic_epi32(a, b, c, 0xF4);
}

// One bit a byte: the bytes whose top bit is set, and the bytes that are zero.
inline std::uint64_t top_bits(__m512i v) { return _mm512_movepi8_mask(v); }
inline std::uint64_t zero_bytes(__m512i v) { return _mm512_testn_epi8_mask(v, v); }

// A set of bytes whose low halves all differ, for differs_from_set(): at
// each low half, the byte of the set with it, or else a byte of another low
// half; once for each 16 bytes of a vector, since a byte shuffle picks
// within its own 16.
struct ByteSet {
  alignas(64) unsigned char table[64];
};
consteval ByteSet byte_set(const unsigned char (&by_low_half)[16]) {
  ByteSet set{};
  for (std::size_t i = 0; i < 64; ++i) set.table[i] = by_low_half[i % 16];
  return set;
}

// Zero where the byte of `x` is one of `set`.
inline __m512i differs_from_set(__m512i x, const ByteSet& set) {
  return _mm512_xor_si512(_mm512_shuffle_epi8(_mm512_loadu_si512(set.table), x), x);
}

}  // namespace simd::avx512

namespace simd {

// The vector operations of simd/sse2.h for AVX-512, sixty-four bytes at a
// time, with each condition held as the top bit of its byte, so that the
// rules written once over a vector type (simd/text_mode_bytes.h) serve
// AVX-512's kernels too.
struct Avx512 {
  using Vector = __m512i;
  static constexpr std::size_t kWidth = 64;

  static Vector load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static Vector is(Vector v, unsigned char c) { return avx512::where_zero(avx512::differs(v, c)); }
  // In the compiler's own vector operators, which it joins three at a time
  // into one ternary logic instruction where it can.
  static Vector either(Vector a, Vector b) { return a | b; }
  static Vector both(Vector a, Vector b) { return a & b; }
  static Vector but_not(Vector a, Vector b) { return a & ~b; }
  static std::uint64_t bits(Vector v) { return avx512::top_bits(v); }
};

}  // namespace simd
