// Speed of the scan and the T-record rewriting over a board text in memory.
#include "bench/perftest.h"
#include "rewriter/patch.h"

namespace brdpatch {
namespace {

void BM_PatchBoard(benchmark::State& state) {
  bench::measure_filter(state, [](textio::SourceStream& fs, textio::DestStream& fd) {
    benchmark::DoNotOptimize(patch_board(fs, fd));
  });
}
BENCHMARK(BM_PatchBoard);

}  // namespace
}  // namespace brdpatch
