// Speed of the scan and the T-record rewriting over a board text in memory.
#include "bench/perftest.h"
#include "rewriter/patch.h"
#include "rewriter/record_index.h"

namespace brdpatch {
namespace {

// The filter with each row of simd::implementations() (labelled with its
// name); a row that this processor cannot run is skipped.
void BM_PatchBoard(benchmark::State& state) {
  const simd::Implementation* const row = bench::row_of(state);
  if (row == nullptr) return;
  bench::measure_filter(state, [&](textio::SourceStream& fs, textio::DestStream& fd) {
    benchmark::DoNotOptimize(patch_board(fs, fd, *row));
  });
}
BENCHMARK(BM_PatchBoard)->Apply(bench::every_row);

// The marking alone, by each row's kernel (labelled with its name).
void BM_MarkRecords(benchmark::State& state) {
  bench::measure_marking(state, &simd::Implementation::mark_records, kRecordLookAround);
}
BENCHMARK(BM_MarkRecords)->Apply(bench::every_row);

}  // namespace
}  // namespace brdpatch
