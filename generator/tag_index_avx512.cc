// The tag marking kernel for AVX-512; this file is compiled with -mavx512bw,
// -mavx512vbmi2, -mbmi2 and -mpopcnt. The rules of tag_word() and finish()
// in tag_kernel.h, 64 bytes at once, each condition as the top bit of its
// byte until the two kinds of marks (simd/avx512.h says why). The runs of
// letters come from the three bytes on each side of a byte, which a word's
// kernel may read, so that each word is marked on its own.
#include "generator/tag_kernel.h"
#include "simd/avx512.h"

namespace brdclone {

namespace {

using simd::avx512::but_not;
using simd::avx512::differs;
using simd::avx512::either;
using simd::avx512::or_but_not;
using simd::avx512::where_zero;

// V, C, G, N and D, each at its low half.
constexpr simd::avx512::ByteSet kLetters =
    simd::avx512::byte_set({1, 0, 3, 'C', 'D', 4, 'V', 'G', 9, 8, 11, 10, 13, 12, 'N', 14});

// Zero where the byte is a letter of the runs.
__m512i not_letters(__m512i v) { return simd::avx512::differs_from_set(v, kLetters); }

}  // namespace

void mark_tag_words_avx512(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* tags,
                           std::uint64_t* stops) {
  for (std::size_t w = first; w <= last; ++w) {
    const unsigned char* const q = p + 64 * w;
    const __m512i v = _mm512_loadu_si512(q);
    const __m512i before1 = _mm512_loadu_si512(q - 1);
    const __m512i before2 = _mm512_loadu_si512(q - 2);
    const __m512i after1 = _mm512_loadu_si512(q + 1);
    // Zero where the byte is "/" to "9" (a digit or "/") or "N".
    const __m512i digit_slash_n = _mm512_min_epu8(
        _mm512_subs_epu8(_mm512_sub_epi8(v, simd::avx512::splat('/')), simd::avx512::splat('9' - '/')),
        differs(v, 'N'));
    const __m512i after_n_or_slash = or_but_not(where_zero(differs(v, '-', before1, 'N')),
                                                where_zero(differs(before1, '/')), where_zero(digit_slash_n));
    // "VCC" or "GND", as a run of letters of its own. The least of two
    // differences is zero where either is.
    const __m512i vcc_gnd =
        _mm512_min_epu8(_mm512_or_si512(differs(v, 'C', before1, 'C'), differs(before2, 'V')),
                        _mm512_or_si512(differs(v, 'D', before1, 'N'), differs(before2, 'G')));
    const __m512i letter_before3 = where_zero(not_letters(_mm512_loadu_si512(q - 3)));
    // The first letter of a run of four letters or more.
    const __m512i four_letters =
        either(_mm512_or_si512(not_letters(v), not_letters(after1)), not_letters(_mm512_loadu_si512(q + 2)),
               not_letters(_mm512_loadu_si512(q + 3)));
    const __m512i long_run = but_not(where_zero(four_letters), where_zero(not_letters(before1)));
    const __m512i slash_cr = where_zero(differs(v, '/', after1, textio::kCarriageReturn));
    tags[w] = simd::avx512::top_bits(or_but_not(after_n_or_slash, where_zero(vcc_gnd), letter_before3));
    stops[w] = simd::avx512::top_bits(
        either(simd::avx512::changed_by_text_mode(v, before1, after1), slash_cr, long_run));
  }
}

}  // namespace brdclone
