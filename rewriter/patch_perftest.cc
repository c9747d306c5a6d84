// Speed of the scan and the T-record rewriting over a board text in memory.
#include "bench/perftest.h"
#include "rewriter/patch.h"
#include "rewriter/record_index.h"

namespace brdpatch {
namespace {

// The filter with each walk of patch_board_walks() (labelled with its name);
// a walk that this processor cannot run is skipped.
void BM_PatchBoard(benchmark::State& state) {
  const auto row = static_cast<std::size_t>(state.range(0));
  const std::span<const simd::Kernel<PatchBoard>> walks = patch_board_walks();
  if (row >= walks.size() || !simd::processor_has(walks[row].needs)) {
    state.SkipWithError("this processor cannot run that walk");
    return;
  }
  state.SetLabel(walks[row].name);
  bench::measure_filter(state, [&](textio::SourceStream& fs, textio::DestStream& fd) {
    benchmark::DoNotOptimize(walks[row].function(fs, fd));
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
