// The line-end kernel for AVX-512; this file is compiled with -mavx512bw,
// -mavx512vbmi2, -mbmi2 and -mpopcnt. A word's lone CRs go in one
// compression, and its lone LFs take their CRs in two expansions, as in
// insert_after_marked_avx512(), not in a move for each. A board's lines end
// in one way, so the test of which kinds a word holds is one that the
// processor guesses right.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "simd/line_end_kernel.h"
#include "textio/text_mode.h"

namespace simd {

namespace {

// In a space of two bits a byte, byte i takes bit 2i + 1 and the CR before
// it, if it has one, bit 2i; packing the bits taken keeps their order, so
// the odd ones among them, packed, are where the bytes themselves go: the
// bytes of an expansion of 32 bytes with a CR before each in `marked`.
__mmask64 own_bytes(std::uint64_t marked) {
  constexpr std::uint64_t kEven = 0x5555555555555555;
  constexpr std::uint64_t kOdd = ~kEven;
  return _pext_u64(kOdd, kOdd | _pdep_u64(marked, kEven));
}

}  // namespace

unsigned char* rewrite_line_end_words_avx512(const unsigned char* p, std::size_t first, std::size_t last,
                                             unsigned char* out) {
  const __m512i crs = _mm512_set1_epi8(static_cast<char>(textio::kCarriageReturn));
  const __m512i lfs = _mm512_set1_epi8('\n');
  constexpr std::uint64_t kLow = 0xFFFFFFFF;
  for (std::size_t w = first; w <= last; ++w) {
    const unsigned char* const word = p + w * 64;
    const __m512i v = _mm512_loadu_si512(word);
    const __mmask64 lone_cr =
        _mm512_mask_cmpneq_epi8_mask(_mm512_cmpeq_epi8_mask(v, crs), _mm512_loadu_si512(word + 1), lfs);
    const __mmask64 lone_lf =
        _mm512_mask_cmpneq_epi8_mask(_mm512_cmpeq_epi8_mask(v, lfs), _mm512_loadu_si512(word - 1), crs);
    if (lone_cr == 0) {
      // A CR before each lone LF, half a word at a time, so that each
      // half with its CRs fits in a vector.
      const std::uint64_t low = lone_lf & kLow;
      const std::uint64_t high = lone_lf >> 32;
      _mm512_storeu_si512(out, _mm512_mask_expandloadu_epi8(crs, own_bytes(low), word));
      out += 32 + _mm_popcnt_u64(low);
      _mm512_storeu_si512(out, _mm512_mask_expandloadu_epi8(crs, own_bytes(high), word + 32));
      out += 32 + _mm_popcnt_u64(high);
      continue;
    }
    // The bytes but the lone CRs, and the lone LFs among them.
    const std::uint64_t kept = ~static_cast<std::uint64_t>(lone_cr);
    const auto kept_bytes = static_cast<std::size_t>(_mm_popcnt_u64(kept));
    const __m512i bytes = _mm512_maskz_compress_epi8(kept, v);
    if (lone_lf == 0) {
      _mm512_storeu_si512(out, bytes);
      out += kept_bytes;
      continue;
    }
    // As above, from the kept bytes; those past them are stored but not
    // counted.
    const std::uint64_t marked = _pext_u64(lone_lf, kept);
    const std::uint64_t low = marked & kLow;
    const std::uint64_t high = marked >> 32;
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(crs, own_bytes(low), bytes));
    out += (kept_bytes < 32 ? kept_bytes : 32) + _mm_popcnt_u64(low);
    const __m512i upper = _mm512_maskz_compress_epi8(~kLow, bytes);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(crs, own_bytes(high), upper));
    out += (kept_bytes > 32 ? kept_bytes - 32 : 0) + _mm_popcnt_u64(high);
  }
  return out;
}

}  // namespace simd
