// The record marking kernel, written once over a vector type V (simd::Sse2,
// simd::Avx2, simd::Neon) and instantiated for each in a file of its own, compiled for
// that instruction set: record_index_sse2.cc and record_index_avx2.cc, each
// a row of record_kernels(). AVX-512's kernel (record_index_avx512.cc) tests
// the same bytes in its own way. record_index.cc takes only the
// declarations at the end.
#pragma once

#include <cstddef>
#include <cstdint>

// Nothing with code of its own is included: an inline function compiled
// here for AVX2 could be the copy that the linker keeps for every caller.
// (simd/text_mode_bytes.h gives each file a copy of its own.)
#include "rewriter/end_marker.h"
#include "simd/text_mode_bytes.h"
#include "textio/text_mode.h"

namespace brdpatch {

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

// The instantiations, each in its own file.
void mark_record_words_sse2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                            std::uint64_t* fields);
void mark_record_words_avx2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                            std::uint64_t* fields);
void mark_record_words_avx512(const unsigned char* p, std::size_t first, std::size_t last,
                              std::uint64_t* scan, std::uint64_t* fields);
void mark_record_words_neon(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                            std::uint64_t* fields);

}  // namespace brdpatch
