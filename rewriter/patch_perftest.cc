// Speed of the scan and the T-record rewriting over a board text in memory.
#include "bench/perftest.h"
#include "rewriter/patch.h"
#include "rewriter/record_index.h"

namespace brdpatch {
namespace {

// The filter with each walk of patch_board_walks() (labelled with its name);
// a walk that this processor cannot run is skipped.
void BM_PatchBoard(benchmark::State& state) {
  const simd::Kernel<PatchBoard>* const walk = bench::row_of(state, patch_board_walks());
  if (walk == nullptr) return;
  bench::measure_filter(state, [&](textio::SourceStream& fs, textio::DestStream& fd) {
    benchmark::DoNotOptimize(walk->function(fs, fd));
  });
}
BENCHMARK(BM_PatchBoard)->Apply([](benchmark::internal::Benchmark* b) {
  bench::every_row(b, patch_board_walks().size());
  b->ArgName("walk");
});

// The marking alone, by each kernel of the family (labelled with its name).
void BM_MarkRecords(benchmark::State& state) {
  bench::measure_marking(state, record_kernels(), kRecordLookAround);
}
BENCHMARK(BM_MarkRecords)->Apply([](benchmark::internal::Benchmark* b) {
  bench::every_row(b, record_kernels().size());
});

}  // namespace
}  // namespace brdpatch
