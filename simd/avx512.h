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

#include "textio/text_mode.h"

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

// The bytes of `v`, as top bits, that the text mode changes: Ctrl-Z, a CR
// not followed by an LF, an LF that does not follow a CR; `before` and
// `after` are the 64 bytes a byte before and after `v`.
inline __m512i changed_by_text_mode(__m512i v, __m512i before, __m512i after) {
  constexpr unsigned char kCr = textio::kCarriageReturn;
  const __m512i ctrl_z_or_lone_cr = or_but_not(where_zero(differs(v, textio::kCtrlZ)),
                                               where_zero(differs(v, kCr)), where_zero(differs(after, '\n')));
  return or_but_not(ctrl_z_or_lone_cr, where_zero(differs(v, '\n')), where_zero(differs(before, kCr)));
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
