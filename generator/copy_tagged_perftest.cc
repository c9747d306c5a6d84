// Speed of the tagging copy over a board text in memory.
#include "generator/copy_tagged.h"
#include "generator/tag_index.h"
#include "testing/filter_perftest.h"

namespace brdclone {
namespace {

// The copy with each implementation (labelled with its name); one that
// this processor cannot run is skipped.
void BM_CopyTagged(benchmark::State& state) {
  const simd::Implementation* const implementation = bench::implementation_of(state);
  if (implementation == nullptr) return;
  bench::measure_filter(state, [&](textio::SourceStream& s_ptr, textio::DestStream& d_ptr) {
    TagFlags flags;
    copy_tagged(s_ptr, d_ptr, '1', flags, *implementation);
  });
}
BENCHMARK(BM_CopyTagged)->Apply(bench::every_implementation);

// The marking alone, by each implementation's kernel (labelled with its name).
void BM_MarkTags(benchmark::State& state) {
  bench::measure_marking(state, &simd::Implementation::mark_tags, kTagLookAround);
}
BENCHMARK(BM_MarkTags)->Apply(bench::every_implementation);

}  // namespace
}  // namespace brdclone
