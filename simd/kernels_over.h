// The implementation of an instruction set whose kernels are written over
// its vector type V: the record, tag and line-end kernels and the insertion
// instantiated for V, and the walk that the set takes. Only for the set's
// file of kernels (simd/kernels_<set>.cc), which is compiled with the set's
// flags, and so needs what they let the compiler use: the features are read
// from the compiler's own macros, not written a second time.
#pragma once

#include "simd/implementation.h"
#include "simd/line_end_kernel.h"
#include "simd/processor.h"
#include "simd/record_kernel.h"
#include "simd/tag_kernel.h"
#include "simd/vector.h"

namespace simd {
namespace {

constexpr unsigned kCompiledFor = kPlain
#if defined(__SSE2__) && defined(__x86_64__)
                                  | kSse2
#endif
#if defined(__AVX2__)
                                  | kAvx2
#endif
#if defined(__POPCNT__)
                                  | kPopcnt
#endif
#if defined(__BMI__)
                                  | kBmi1
#endif
#if defined(__BMI2__)
                                  | kBmi2
#endif
#if defined(__AVX512BW__)
                                  | kAvx512bw
#endif
#if defined(__AVX512VBMI2__)
                                  | kAvx512vbmi2
#endif
#if defined(__aarch64__)
                                  | kNeon
#endif
    ;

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
          .walk_bmi2 = walk_bmi2};
}

}  // namespace
}  // namespace simd
