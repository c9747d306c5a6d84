// The byte insertion by AVX2's byte shuffles (SSSE3's, on 16 bytes); this
// file is compiled with -mavx2 and -mpopcnt.
#include <immintrin.h>

#include <array>

#include "simd/insert.h"

namespace simd {

namespace {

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

}  // namespace

unsigned char* insert_after_marked_avx2(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                        unsigned char extra) {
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

}  // namespace simd
