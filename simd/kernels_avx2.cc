// Every kernel for AVX2, and its row; this file is compiled with
// BRD_FLAGS_avx2 (-mavx2 -mpopcnt). brdpatch's walk is compiled for AVX2
// with BMI1 and BMI2, which every processor with AVX2 has but a virtual
// machine may leave out.
#include "generator/tag_kernel.h"
#include "rewriter/record_kernel.h"
#include "simd/avx2.h"
#include "simd/implementation.h"
#include "simd/insert_kernel.h"
#include "simd/line_end_kernel.h"

namespace simd {

extern const Implementation kAvx2Kernels = {
    .name = "avx2",
    .needs = kAvx2Kernel | kBmi1 | kBmi2,
    .mark_records = brdpatch::mark_record_words<Avx2>,
    .mark_tags = brdclone::mark_tag_words<Avx2>,
    .rewrite_line_ends = rewrite_line_end_words<Avx2>,
    .insert_after_marked = insert_after_marked_avx2,
    .walk_bmi2 = true,
};

}  // namespace simd
