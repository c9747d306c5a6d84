#include "rewriter/record_index.h"

#include <limits>

#include "rewriter/end_marker.h"
#include "rewriter/record_kernel.h"
#include "textio/text_mode.h"

namespace brdpatch {

using textio::kCarriageReturn;
using textio::kCtrlZ;

unsigned record_marks_of(const unsigned char* p, std::size_t n, std::size_t i) {
  const unsigned char c = p[i];
  const int after = i + 1 < n ? p[i + 1] : -1;
  const bool lone_cr = c == kCarriageReturn && after != '\n';
  const bool lone_lf = c == '\n' && !(i > 0 && p[i - 1] == kCarriageReturn);
  const bool changed = c == kCtrlZ || lone_cr || lone_lf;
  const bool record_t =
      c == 'T' && (after == '0' || after == '1' || after == 'T' || after == kEndMarker ||
                   after == kCarriageReturn || after == '\n' || after == kCtrlZ || after < 0);
  const bool scan = changed || c == kEndMarker || record_t;
  const bool field = changed || c == kEndMarker || c == ' ';
  return (scan ? 1U : 0U) | (field ? 2U : 0U);
}

void mark_records_plain(const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* fields) {
  for (std::size_t i = 0; i < n; ++i) {
    if (i % simd::kWordBytes == 0) scan[i / simd::kWordBytes] = fields[i / simd::kWordBytes] = 0;
    const std::uint64_t bit = std::uint64_t{1} << (i % simd::kWordBytes);
    const unsigned marks = record_marks_of(p, n, i);
    if ((marks & 1) != 0) scan[i / simd::kWordBytes] |= bit;
    if ((marks & 2) != 0) fields[i / simd::kWordBytes] |= bit;
  }
}

namespace {

// The definition as a kernel of the family: words `first` to `last`, each
// with its neighbours in the block.
void mark_record_words_plain(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                             std::uint64_t* fields) {
  constexpr std::size_t kNoEnd = std::numeric_limits<std::size_t>::max();
  for (std::size_t w = first; w <= last; ++w) {
    scan[w] = fields[w] = 0;
    for (std::size_t i = w * simd::kWordBytes; i < (w + 1) * simd::kWordBytes; ++i) {
      const unsigned marks = record_marks_of(p, kNoEnd, i);
      const std::uint64_t bit = std::uint64_t{1} << (i % simd::kWordBytes);
      if ((marks & 1) != 0) scan[w] |= bit;
      if ((marks & 2) != 0) fields[w] |= bit;
    }
  }
}

constexpr simd::Kernel<simd::MarkWords> kRecordKernels[] = {
#if BRD_HAVE_AVX2
    {"avx2", simd::kAvx2, mark_record_words_avx2},
#endif
#if BRD_HAVE_SSE2
    {"sse2", simd::kSse2, mark_record_words_sse2},
#endif
#if BRD_HAVE_NEON
    {"neon", simd::kNeon, mark_record_words_neon},
#endif
    {"plain", simd::kPlain, mark_record_words_plain},
};

}  // namespace

std::span<const simd::Kernel<simd::MarkWords>> record_kernels() { return kRecordKernels; }

const simd::Kernel<simd::MarkWords>& fastest_record_kernel() {
  static const simd::Kernel<simd::MarkWords>* chosen = nullptr;
  if (chosen == nullptr) chosen = &simd::fastest(record_kernels());
  return *chosen;
}

}  // namespace brdpatch
