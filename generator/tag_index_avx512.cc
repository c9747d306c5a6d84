// The tag marking kernel for AVX-512; this file is compiled with -mavx512bw,
// -mavx512vbmi2, -mbmi2 and -mpopcnt. The rules of tag_word() in
// tag_kernel.h, 64 bytes at once, each condition as the top bit of its byte
// until the four kinds of marks (simd/avx512.h says why), and finished as
// the other kernels' words are.
#include "generator/tag_kernel.h"
#include "simd/avx512.h"

namespace brdclone {

namespace {

using simd::avx512::differs;
using simd::avx512::where_zero;

// V, C, G, N and D, each at its low half.
alignas(64) constexpr unsigned char kLetters[64] = {
    1, 0, 3, 'C', 'D', 4, 'V', 'G', 9, 8, 11, 10, 13, 12, 'N', 14,  //
    1, 0, 3, 'C', 'D', 4, 'V', 'G', 9, 8, 11, 10, 13, 12, 'N', 14,  //
    1, 0, 3, 'C', 'D', 4, 'V', 'G', 9, 8, 11, 10, 13, 12, 'N', 14,  //
    1, 0, 3, 'C', 'D', 4, 'V', 'G', 9, 8, 11, 10, 13, 12, 'N', 14};

std::uint64_t letters_of(__m512i v) {
  return simd::avx512::zero_bytes(simd::avx512::differs_from_set(v, kLetters));
}

}  // namespace

void mark_tag_words_avx512(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* tags,
                           std::uint64_t* stops) {
  std::uint64_t before = letters_before(p + 64 * first);
  __m512i next = _mm512_loadu_si512(p + 64 * first);
  std::uint64_t now_letters = letters_of(next);
  for (std::size_t w = first; w <= last; ++w) {
    const unsigned char* const q = p + 64 * w;
    const __m512i v = next;
    const __m512i before1 = _mm512_loadu_si512(q - 1);
    const __m512i before2 = _mm512_loadu_si512(q - 2);
    const __m512i after1 = _mm512_loadu_si512(q + 1);
    std::uint64_t after_letters;
    if (w < last) {
      next = _mm512_loadu_si512(q + 64);
      after_letters = letters_of(next);
    } else {
      after_letters = letters_after(q);
    }
    // Zero where the byte is "/" to "9" (a digit or "/") or "N".
    const __m512i digit_slash_n = _mm512_min_epu8(
        _mm512_subs_epu8(_mm512_sub_epi8(v, simd::avx512::splat('/')), simd::avx512::splat('9' - '/')),
        differs(v, 'N'));
    const __m512i after_n_or_slash =
        simd::avx512::or_but_not(where_zero(differs(v, '-', before1, 'N')), where_zero(differs(before1, '/')),
                                 where_zero(digit_slash_n));
    // The least of two differences is zero where either is.
    const __m512i vcc_gnd =
        _mm512_min_epu8(_mm512_or_si512(differs(v, 'C', before1, 'C'), differs(before2, 'V')),
                        _mm512_or_si512(differs(v, 'D', before1, 'N'), differs(before2, 'G')));
    const __m512i slash_cr = where_zero(differs(v, '/', after1, textio::kCarriageReturn));
    TagWord word;
    word.letters = now_letters;
    word.after_n_or_slash = simd::avx512::top_bits(after_n_or_slash);
    word.vcc_gnd = simd::avx512::zero_bytes(vcc_gnd);
    word.stop = simd::avx512::top_bits(
        _mm512_or_si512(simd::avx512::changed_by_text_mode(v, before1, after1), slash_cr));
    finish(word, before, after_letters, tags[w], stops[w]);
    before = now_letters;
    now_letters = after_letters;
  }
}

}  // namespace brdclone
