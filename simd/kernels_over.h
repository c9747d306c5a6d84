// The implementation of an instruction set: every kernel instantiated for
// its vector type V, for the set's file of kernels (simd/kernels_<set>.cc).
// It needs what the set's flags let the compiler use, read from the
// compiler's own macros rather than written a second time.
#pragma once

#include "simd/implementation.h"
#include "simd/line_end_kernel.h"
#include "simd/processor.h"
#include "simd/record_kernel.h"
#include "simd/tag_kernel.h"
#include "simd/vector.h"

namespace simd {
namespace {

// `walk_bmi2`: brdpatch's walk compiled for AVX2 with BMI1 and BMI2, which
// the implementation then needs too.
template <typename V>
constexpr Implementation kernels_over(const char* name, bool walk_bmi2) {
  return {.name = name,
          .needs = kCompiledFor | (walk_bmi2 ? kAvx2 | kBmi1 | kBmi2 : kPlain),
          .mark_records = mark_record_words<V>,
          .mark_tags = mark_tag_words<V>,
          .rewrite_line_ends = rewrite_line_end_words<V>,
          .insert_after_marked = insertion<V>(),
          .place_inserted = placing<V>(),
          .insert_words = word_insertion<V>(),
          .walk_bmi2 = walk_bmi2};
}

}  // namespace
}  // namespace simd
