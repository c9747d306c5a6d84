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

// The marking alone, by each kernel of the family (labelled with its name).
void BM_MarkRecords(benchmark::State& state) {
  bench::measure_marking(state, record_kernels(), kRecordLookAround);
}
BENCHMARK(BM_MarkRecords)->Apply([](benchmark::internal::Benchmark* b) {
  bench::every_row(b, record_kernels().size());
});

}  // namespace
}  // namespace brdpatch
