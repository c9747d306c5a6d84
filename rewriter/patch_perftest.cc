// Speed of the scan and the T-record rewriting over a board text in memory.
#include "bench/perftest.h"
#include "rewriter/patch.h"
#include "rewriter/record_index.h"

namespace brdpatch {
namespace {

void BM_PatchBoard(benchmark::State& state) {
  bench::measure_filter(state, [](textio::SourceStream& fs, textio::DestStream& fd) {
    benchmark::DoNotOptimize(patch_board(fs, fd));
  });
}
BENCHMARK(BM_PatchBoard);

// The marking alone, each way (way 1: AVX2, 2: SSE2, 3: one by one).
void BM_MarkRecords(benchmark::State& state) { bench::measure_marking(state, RecordIndex::mark); }
BENCHMARK(BM_MarkRecords)->Apply(bench::every_way);

}  // namespace
}  // namespace brdpatch
