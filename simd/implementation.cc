#include "simd/implementation.h"

#include "generator/tag_kernel.h"
#include "rewriter/record_kernel.h"
#include "simd/insert.h"
#include "simd/line_end_kernel.h"
#include "simd/line_ends.h"
#include "simd/mark_index.h"

namespace simd {

extern constinit const Implementation kPlainKernels = {
    .name = "plain",
    .needs = kPlain,
    .mark_records = mark_words_bytewise<brdpatch::record_marks_of>,
    .mark_tags = mark_words_bytewise<brdclone::tag_marks_of>,
    .rewrite_line_ends = rewrite_line_end_words_bytewise,
    .insert_after_marked = insert_after_marked_plain,
    .walk_bmi2 = false,
};

// The rows of the instruction sets, each defined in the file of its kernels
// (simd/kernels_<set>.cc).
extern const Implementation kAvx512Kernels;
extern const Implementation kAvx2Kernels;
extern const Implementation kSse2Kernels;
extern const Implementation kNeonKernels;

namespace {

constexpr const Implementation* kImplementations[] = {
#if BRD_HAVE_AVX512
    &kAvx512Kernels,
#endif
#if BRD_HAVE_AVX2
    &kAvx2Kernels,
#endif
#if BRD_HAVE_SSE2
    &kSse2Kernels,
#endif
#if BRD_HAVE_NEON
    &kNeonKernels,
#endif
    &kPlainKernels,
};

}  // namespace

std::span<const Implementation* const> implementations() { return kImplementations; }

const Implementation& implementation() {
  // Chosen at the first call; the programs ask from one thread.
  static const Implementation* chosen = nullptr;
  if (chosen == nullptr) {
    for (const Implementation* row : implementations()) {
      if (processor_has(row->needs)) {
        chosen = row;
        break;
      }
    }
  }
  return *chosen;
}

}  // namespace simd
