// Every kernel for AVX-512, and its row; this file is compiled with
// BRD_FLAGS_avx512 (-mavx512bw -mavx512vbmi2 -mbmi2 -mpopcnt), and
// brdpatch's walk is compiled for AVX2 with BMI1 and BMI2.
#include "generator/tag_kernel.h"
#include "rewriter/record_kernel.h"
#include "simd/implementation.h"
#include "simd/insert_kernel.h"
#include "simd/line_end_kernel.h"

namespace simd {

extern constinit const Implementation kAvx512Kernels = {
    .name = "avx512",
    .needs = kAvx512Kernel | kAvx2 | kBmi1,
    .mark_records = brdpatch::mark_record_words_avx512,
    .mark_tags = brdclone::mark_tag_words_avx512,
    .rewrite_line_ends = rewrite_line_end_words_avx512,
    .insert_after_marked = insert_after_marked_avx512,
    .walk_bmi2 = true,
};

}  // namespace simd
