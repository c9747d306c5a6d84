// The record marking kernel for AVX-512; this file is compiled with
// -mavx512bw, -mavx512vbmi2, -mbmi2 and -mpopcnt. The rules of
// mark_record_words() in record_kernel.h, 64 bytes at once, each condition
// as the top bit of its byte until the two kinds of marks (simd/avx512.h
// says why).
#include "rewriter/record_kernel.h"
#include "simd/avx512.h"

namespace brdpatch {

namespace {

using simd::avx512::differs;
using simd::avx512::where_zero;

// The bytes after a "T" that may start a record or end the scan, each at
// its low half, but Ctrl-Z, whose low half is the LF's.
constexpr simd::avx512::ByteSet kRecordStarts = simd::avx512::byte_set(
    {'0', '1', 3, 2, 'T', 4, 7, 6, 9, 8, '\n', 10, 13, textio::kCarriageReturn, kEndMarker, 14});

}  // namespace

void mark_record_words_avx512(const unsigned char* p, std::size_t first, std::size_t last,
                              std::uint64_t* scan, std::uint64_t* fields) {
  for (std::size_t word = first; word <= last; ++word) {
    const unsigned char* const q = p + word * 64;
    const __m512i v = _mm512_loadu_si512(q);
    const __m512i before = _mm512_loadu_si512(q - 1);
    const __m512i after = _mm512_loadu_si512(q + 1);
    const __m512i stop = _mm512_or_si512(simd::avx512::changed_by_text_mode(v, before, after),
                                         where_zero(differs(v, kEndMarker)));
    // The least of two differences is zero where either is.
    const __m512i record_start =
        _mm512_min_epu8(simd::avx512::differs_from_set(after, kRecordStarts), differs(after, textio::kCtrlZ));
    const __m512i record_t = _mm512_or_si512(differs(v, 'T'), record_start);
    scan[word] = simd::avx512::top_bits(stop) | simd::avx512::zero_bytes(record_t);
    fields[word] = simd::avx512::top_bits(_mm512_or_si512(stop, where_zero(differs(v, ' '))));
  }
}

}  // namespace brdpatch
