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

// The marking alone, by each kernel of the family (labelled with its name).
void BM_MarkTags(benchmark::State& state) { bench::measure_marking(state, tag_kernels(), kTagLookAround); }
BENCHMARK(BM_MarkTags)->Apply([](benchmark::internal::Benchmark* b) {
  bench::every_row(b, tag_kernels().size());
});

}  // namespace
}  // namespace brdclone
