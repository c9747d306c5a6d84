// Speed of the scan and the T-record rewriting over a board text in memory.
#include "rewriter/patch.h"
#include "rewriter/record_index.h"
#include "testing/filter_perftest.h"

namespace brdpatch {
namespace {

// The filter with each implementation of simd::implementations() (labelled
// with its name); one that this processor cannot run is skipped.
void BM_PatchBoard(benchmark::State& state) {
  const simd::Implementation* const implementation = bench::implementation_of(state);
  if (implementation == nullptr) return;
  bench::measure_filter(state, [&](textio::SourceStream& fs, textio::DestStream& fd) {
    benchmark::DoNotOptimize(patch_board(fs, fd, *implementation));
  });
}
BENCHMARK(BM_PatchBoard)->Apply(bench::every_implementation);

// The marking alone, by each implementation's kernel (labelled with its name).
void BM_MarkRecords(benchmark::State& state) {
  bench::measure_marking(state, &simd::Implementation::mark_records, kRecordLookAround);
}
BENCHMARK(BM_MarkRecords)->Apply(bench::every_implementation);

}  // namespace
}  // namespace brdpatch
