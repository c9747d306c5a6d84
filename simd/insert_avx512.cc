// The byte expansion for AVX-512; this file is compiled with -mavx512bw,
// -mavx512vbmi2, -mbmi2 and -mpopcnt.
#include <immintrin.h>

#include "simd/insert.h"

namespace simd {

unsigned char* insert_after_marked_avx512(unsigned char* out, const unsigned char* bytes,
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

}  // namespace simd
