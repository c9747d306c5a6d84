// brdpatch's record marks, written once over a vector type V
// (simd/vector.h), with the definition byte by byte that the kernels are
// held to. A file of kernels (simd/kernels_<set>.cc) instantiates them for
// its instruction set; rewriter/record_index.cc takes the definition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/text_mode.h"
#include "simd/vector.h"
#include "simd/word.h"

namespace simd {

// The board text ends at this character; nothing after it is read.
inline constexpr unsigned char kEndMarker = '^';

namespace {  // a copy for each file of kernels (simd/vector.h)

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
  const bool changed = changed_by_text_mode(c, i > 0 ? p[i - 1] : -1, after);
  const bool record_t =
      c == 'T' && (after == '0' || after == '1' || after == 'T' || after == kEndMarker ||
                   after == kCarriageReturn || after == '\n' || after == kCtrlZ || after < 0);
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
  static_assert(kWordBytes % V::kWidth == 0, "a word is whole vectors");
  for (std::size_t w = first; w <= last; ++w) {
    std::uint64_t scan_bits = 0;
    std::uint64_t field_bits = 0;
    for (std::size_t at = 0; at < kWordBytes; at += V::kWidth) {
      const unsigned char* q = p + w * kWordBytes + at;
      const auto v = V::load(q);
      const auto after = V::load(q + 1);
      const auto in_both = V::either(changed_by_text_mode<V>(v, V::load(q - 1), after), V::is(v, kEndMarker));
      // A "T" whose next byte may start a record or end the scan.
      const auto record_t =
          V::both(V::is(v, 'T'), any_of<V, '0', '1', 'T', kEndMarker, kCarriageReturn, '\n', kCtrlZ>(after));
      scan_bits |= V::bits(V::either(in_both, record_t)) << at;
      field_bits |= V::bits(V::either(in_both, V::is(v, ' '))) << at;
    }
    scan[w] = scan_bits;
    fields[w] = field_bits;
  }
}

}  // namespace
}  // namespace simd
