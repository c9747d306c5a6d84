// The insertion kernels of AVX2 and AVX-512, each compiled in the file of
// kernels of its instruction set (simd/kernels_<set>.cc); the plain
// definition and the moves of 64 bytes, which need no more than any
// processor has, are in simd/insert.cc.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace simd {

// Each file that includes this one has a copy of its own (an unnamed
// namespace), so that none compiled for AVX-512 serves another file.
namespace {

#if defined(__AVX2__) && defined(__POPCNT__)
// For each pattern of marks over 8 bytes, the shuffle that spreads them over up to
// 16 with the extra byte (lane 8 of the input) after each marked one.
struct Spread {
  alignas(16) unsigned char lanes[16];
};

constexpr std::array<Spread, 256> kSpreads = [] {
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

// Eight bytes at a time by AVX2's byte shuffles (SSSE3's, on 16 bytes),
// with no branch.
inline unsigned char* insert_after_marked_avx2(unsigned char* out, const unsigned char* bytes,
                                               std::uint64_t marked, unsigned char extra) {
  const __m128i extras = _mm_set1_epi8(static_cast<char>(extra));
  // Eight bytes at a time, which with their extra bytes fit one vector.
  for (std::size_t part = 0; part < 8; ++part) {
    const unsigned m = marked >> (8 * part) & 0xFF;
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * part));
    const __m128i in = _mm_unpacklo_epi64(eight, extras);
    const __m128i spread = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpreads[m].lanes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(in, spread));
    out += 8 + _mm_popcnt_u32(m);
  }
  return out;
}

#endif

#if defined(__AVX512VBMI2__) && defined(__BMI2__)
// Half a word at a time by AVX-512's byte expansion (VBMI2), with no branch.
inline unsigned char* insert_after_marked_avx512(unsigned char* out, const unsigned char* bytes,
                                                 std::uint64_t marked, unsigned char extra) {
  const __m512i extras = _mm512_set1_epi8(static_cast<char>(extra));
  // Half a word at a time, so that what it comes to fits in one vector. In
  // a space of two bits a byte, byte i takes bit 2i and its extra byte, if
  // it has one, bit 2i + 1; packing the bits taken keeps their order, so the
  // even ones among them, packed, are where the word's own bytes go.
  constexpr std::uint64_t kEven = 0x5555555555555555;
  constexpr std::uint64_t kOdd = ~kEven;
  for (std::size_t half = 0; half < 2; ++half) {
    const std::uint64_t marks = marked >> (32 * half) & 0xFFFFFFFF;
    const std::uint64_t taken = kEven | _pdep_u64(marks, kOdd);
    const __mmask64 own = _pext_u64(kEven, taken);
    // Expanded from a register: the form that loads its bytes itself took
    // 5.0-5.2 ns a word against 4.4 on AMD's Zen 4.
    const __m512i own_bytes =
        _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * half)));
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(extras, own, own_bytes));
    out += 32 + _mm_popcnt_u64(marks);
  }
  return out;
}

#endif

}  // namespace
}  // namespace simd
