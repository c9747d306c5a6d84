// Every kernel for AdvSIMD (NEON), which every AArch64 processor has, and
// its row.
#include "generator/tag_kernel.h"
#include "rewriter/record_kernel.h"
#include "simd/implementation.h"
#include "simd/insert.h"
#include "simd/line_end_kernel.h"
#include "simd/neon.h"

namespace simd {

extern const Implementation kNeonKernels = {
    .name = "neon",
    .needs = kNeon,
    .mark_records = brdpatch::mark_record_words<Neon>,
    .mark_tags = brdclone::mark_tag_words<Neon>,
    .rewrite_line_ends = rewrite_line_end_words<Neon>,
    .insert_after_marked = insert_after_marked_moves,
    .walk_bmi2 = false,
};

}  // namespace simd
