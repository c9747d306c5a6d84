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

// The marking alone, each way (way 1: AVX2, 2: SSE2, 3: one by one).
void BM_MarkTags(benchmark::State& state) { bench::measure_marking(state, TagIndex::mark); }
BENCHMARK(BM_MarkTags)->Apply(bench::every_way);

}  // namespace
}  // namespace brdclone
