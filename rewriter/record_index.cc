#include "rewriter/record_index.h"

#include "rewriter/end_marker.h"
#include "rewriter/record_kernel.h"
#include "simd/text_mode_bytes.h"
#include "textio/text_mode.h"

namespace brdpatch {

using textio::kCarriageReturn;
using textio::kCtrlZ;

unsigned record_marks_of(const unsigned char* p, std::size_t n, std::size_t i) {
  const unsigned char c = p[i];
  const int after = i + 1 < n ? p[i + 1] : -1;
  const bool changed = simd::changed_by_text_mode(c, i > 0 ? p[i - 1] : -1, after);
  const bool record_t =
      c == 'T' && (after == '0' || after == '1' || after == 'T' || after == kEndMarker ||
                   after == kCarriageReturn || after == '\n' || after == kCtrlZ || after < 0);
  const bool scan = changed || c == kEndMarker || record_t;
  const bool field = changed || c == kEndMarker || c == ' ';
  return (scan ? 1U : 0U) | (field ? 2U : 0U);
}

void mark_records_plain(const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* fields) {
  simd::mark_bytes<record_marks_of>(p, n, scan, fields);
}

namespace {

constexpr simd::Kernel<simd::MarkWords> kRecordKernels[] = {
#if BRD_HAVE_AVX512
    {"avx512", simd::kAvx512Kernel, mark_record_words_avx512},
#endif
#if BRD_HAVE_AVX2
    {"avx2", simd::kAvx2Kernel, mark_record_words_avx2},
#endif
#if BRD_HAVE_SSE2
    {"sse2", simd::kSse2, mark_record_words_sse2},
#endif
#if BRD_HAVE_NEON
    {"neon", simd::kNeon, mark_record_words_neon},
#endif
    {"plain", simd::kPlain, simd::mark_words_bytewise<record_marks_of>},
};

}  // namespace

std::span<const simd::Kernel<simd::MarkWords>> record_kernels() { return kRecordKernels; }

const simd::Kernel<simd::MarkWords>& fastest_record_kernel() {
  static const simd::Kernel<simd::MarkWords>* chosen = nullptr;
  if (chosen == nullptr) chosen = &simd::fastest(record_kernels());
  return *chosen;
}

}  // namespace brdpatch
