/*
 * Gathers the kernels built for each instruction set into one constant list and picks an entry by
 * the processor's features. The list is fixed at compile time; the choice is made anew on each
 * call and not stored.
 */
#include "simd/implementation.h"

#include "simd/insert.h"
#include "simd/line_ends.h"
#include "simd/mark_index.h"
#include "simd/record_kernel.h"
#include "simd/tag_kernel.h"
#include "simd/vector.h"

namespace simd {

// Initialized at compile time, so code running before main() can already use it.
extern constinit const Implementation kPlainImplementation = {
    .name = "plain",
    .needs = kPlain,
    .mark_records = mark_words_bytewise<record_marks_of>,
    .mark_tags = mark_words_bytewise<tag_marks_of>,
    .rewrite_line_ends = rewrite_line_end_words_bytewise,
    .insert_after_marked = insert_after_marked_plain,
    .place_inserted = place_inserted_plain,
    .insert_words = insert_words_by<insert_after_marked_plain, place_inserted_plain>,
    .walk_bmi2 = false,
};

// The implementations of the instruction sets, each defined in the file of
// its kernels (simd/kernels_<set>.cc).
extern const Implementation kAvx512Implementation;
extern const Implementation kAvx2Implementation;
extern const Implementation kSse2Implementation;
extern const Implementation kNeonImplementation;

namespace {

// Order decides: where AVX2 and SSE2 are both built in and both supported, the search meets AVX2
// first and stops there.
constexpr const Implementation* kImplementations[] = {
#if BRD_HAVE_AVX512
    &kAvx512Implementation,
#endif
#if BRD_HAVE_AVX2
    &kAvx2Implementation,
#endif
#if BRD_HAVE_SSE2
    &kSse2Implementation,
#endif
#if BRD_HAVE_NEON
    &kNeonImplementation,
#endif
    &kPlainImplementation,
};

}  // namespace

std::span<const Implementation* const> implementations() { return kImplementations; }

const Implementation& implementation() {
  for (const Implementation* each : implementations()) {
    if (processor_has(each->needs)) return *each;
  }
  // The list's last entry runs on any processor, so the loop returns before this.
  return kPlainImplementation;
}

}  // namespace simd
