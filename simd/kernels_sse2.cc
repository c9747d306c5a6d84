// Every kernel for SSE2, which every x86-64 processor has, and its row.
#include "generator/tag_kernel.h"
#include "rewriter/record_kernel.h"
#include "simd/implementation.h"
#include "simd/insert.h"
#include "simd/line_end_kernel.h"
#include "simd/sse2.h"

namespace simd {

extern const Implementation kSse2Kernels = {
    .name = "sse2",
    .needs = kSse2,
    .mark_records = brdpatch::mark_record_words<Sse2>,
    .mark_tags = brdclone::mark_tag_words<Sse2>,
    .rewrite_line_ends = rewrite_line_end_words<Sse2>,
    .insert_after_marked = insert_after_marked_moves,
    .walk_bmi2 = false,
};

}  // namespace simd
