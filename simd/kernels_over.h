// The row of an instruction set whose kernels are written over its vector
// type V: the record, tag and line-end kernels instantiated for V, with the
// insertion kernel and the walk that the set takes. Only for the set's file
// of kernels (simd/kernels_<set>.cc), which is compiled for it.
#pragma once

#include "generator/tag_kernel.h"
#include "rewriter/record_kernel.h"
#include "simd/implementation.h"
#include "simd/line_end_kernel.h"

namespace simd {
namespace {

template <typename V>
constexpr Implementation kernels_over(const char* name, unsigned needs, InsertAfterMarked insert,
                                      bool walk_bmi2) {
  return {.name = name,
          .needs = needs,
          .mark_records = brdpatch::mark_record_words<V>,
          .mark_tags = brdclone::mark_tag_words<V>,
          .rewrite_line_ends = rewrite_line_end_words<V>,
          .insert_after_marked = insert,
          .walk_bmi2 = walk_bmi2};
}

}  // namespace
}  // namespace simd
