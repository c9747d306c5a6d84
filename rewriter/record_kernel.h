// brdpatch's record marks, written once over a vector type V (simd::Sse2,
// simd::Avx2, simd::Neon), with AVX-512's own kernel and the definition byte
// by byte that the kernels are held to. A file of kernels (simd/kernels_<set>.cc)
// instantiates them for its instruction set; record_index.cc takes the
// definition.
#pragma once

#include <cstddef>
#include <cstdint>

// Nothing with code of its own is included: an inline function compiled
// here for AVX2 could be the copy that the linker keeps for every caller.
// (simd/text_mode_bytes.h gives each file a copy of its own.)
#include "rewriter/end_marker.h"
#include "simd/text_mode_bytes.h"
#include "textio/text_mode.h"
#if defined(__AVX512BW__)
#include "simd/avx512.h"
#endif

namespace brdpatch {

// Each file that includes this one has a copy of its own (an unnamed
// namespace), so that none compiled for AVX2 serves another file.
namespace {

// The marks of byte i of the `n` bytes at `p` (bit 0 the scan's, bit 1 the
// fields'), by the definition; a byte beyond the block is none:
// - scan: a "T" followed by "0", "1", "T", the end marker or a byte that
//   the text mode changes (or by nothing, at the end of the block), since
//   any other "T" and the character after it come out as they are; the end
//   marker;
// - fields: a space; the end marker;
// - both: a Ctrl-Z, a CR not followed by an LF, an LF that does not follow
//   a CR.
constexpr unsigned record_marks_of(const unsigned char* p, std::size_t n, std::size_t i) {
  const unsigned char c = p[i];
  const int after = i + 1 < n ? p[i + 1] : -1;
  const bool changed = simd::changed_by_text_mode(c, i > 0 ? p[i - 1] : -1, after);
  const bool record_t =
      c == 'T' && (after == '0' || after == '1' || after == 'T' || after == kEndMarker ||
                   after == textio::kCarriageReturn || after == '\n' || after == textio::kCtrlZ || after < 0);
  const bool scan = changed || c == kEndMarker || record_t;
  const bool field = changed || c == kEndMarker || c == ' ';
  return (scan ? 1U : 0U) | (field ? 2U : 0U);
}

// The marks of words `first` to `last` of the block at `p` (each with a byte
// on either side of it in the block), as record_marks_of() defines them,
// V::kWidth bytes at a time, each with the byte before and the one after it.
template <typename V>
void mark_record_words(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                       std::uint64_t* fields) {
  static_assert(64 % V::kWidth == 0, "a word is whole vectors");
  for (std::size_t word = first; word <= last; ++word) {
    std::uint64_t scan_bits = 0;
    std::uint64_t field_bits = 0;
    for (std::size_t part = 0; part < 64 / V::kWidth; ++part) {
      const unsigned char* q = p + word * 64 + part * V::kWidth;
      const auto v = V::load(q);
      const auto before = V::load(q - 1);
      const auto after = V::load(q + 1);
      const auto lf_after = V::is(after, '\n');
      const auto cr_after = V::is(after, textio::kCarriageReturn);
      const auto changed = simd::changed_by_text_mode<V>(v, before, after);
      const auto stop = V::either(changed, V::is(v, kEndMarker));
      // A "T" whose next byte may start a record or end the scan.
      auto starts = V::either(V::is(after, '0'), V::is(after, '1'));
      starts = V::either(starts, V::either(V::is(after, 'T'), V::is(after, kEndMarker)));
      starts = V::either(starts, V::either(cr_after, V::either(lf_after, V::is(after, textio::kCtrlZ))));
      const auto record_t = V::both(V::is(v, 'T'), starts);
      scan_bits |= V::bits(V::either(stop, record_t)) << (part * V::kWidth);
      field_bits |= V::bits(V::either(stop, V::is(v, ' '))) << (part * V::kWidth);
    }
    scan[word] = scan_bits;
    fields[word] = field_bits;
  }
}

#if defined(__AVX512BW__)
// The same marks 64 bytes at once, for AVX-512 (-mavx512bw and the rest of
// BRD_FLAGS_avx512), each condition as the top bit of its byte until the
// two kinds of marks (simd/avx512.h says why).
void mark_record_words_avx512(const unsigned char* p, std::size_t first, std::size_t last,
                              std::uint64_t* scan, std::uint64_t* fields) {
  using simd::avx512::differs;
  using simd::avx512::where_zero;
  // The bytes after a "T" that may start a record or end the scan, each at
  // its low half, but Ctrl-Z, whose low half is the LF's.
  static constexpr simd::avx512::ByteSet kRecordStarts = simd::avx512::byte_set(
      {'0', '1', 3, 2, 'T', 4, 7, 6, 9, 8, '\n', 10, 13, textio::kCarriageReturn, kEndMarker, 14});
  for (std::size_t word = first; word <= last; ++word) {
    const unsigned char* const q = p + word * 64;
    const __m512i v = _mm512_loadu_si512(q);
    const __m512i before = _mm512_loadu_si512(q - 1);
    const __m512i after = _mm512_loadu_si512(q + 1);
    const __m512i stop = _mm512_or_si512(simd::changed_by_text_mode<simd::Avx512>(v, before, after),
                                         where_zero(differs(v, kEndMarker)));
    // The least of two differences is zero where either is.
    const __m512i record_start =
        _mm512_min_epu8(simd::avx512::differs_from_set(after, kRecordStarts), differs(after, textio::kCtrlZ));
    const __m512i record_t = _mm512_or_si512(differs(v, 'T'), record_start);
    scan[word] = simd::avx512::top_bits(stop) | simd::avx512::zero_bytes(record_t);
    fields[word] = simd::avx512::top_bits(_mm512_or_si512(stop, where_zero(differs(v, ' '))));
  }
}
#endif

}  // namespace
}  // namespace brdpatch
