// Speed of the tagging copy over a board text in memory.
#include "bench/perftest.h"
#include "generator/copy_tagged.h"
#include "generator/tag_index.h"

namespace brdclone {
namespace {

void BM_CopyTagged(benchmark::State& state) {
  bench::measure_filter(state, [](textio::SourceStream& s_ptr, textio::DestStream& d_ptr) {
    TagFlags flags;
    copy_tagged(s_ptr, d_ptr, '1', flags);
  });
}
BENCHMARK(BM_CopyTagged);

// The marking alone, by each row's kernel (labelled with its name).
void BM_MarkTags(benchmark::State& state) {
  bench::measure_marking(state, &simd::Implementation::mark_tags, kTagLookAround);
}
BENCHMARK(BM_MarkTags)->Apply(bench::every_row);

}  // namespace
}  // namespace brdclone
