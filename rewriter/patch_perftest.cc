// Speed of the scan and the T-record rewriting over a board text in memory.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/board.h"
#include "rewriter/patch.h"
#include "textio/block.h"

namespace brdpatch {
namespace {

void BM_PatchBoard(benchmark::State& state) {
  const std::string board = bench::board_text(std::uint64_t{16} << 20);
  std::string sink;
  for (auto _ : state) {
    sink.clear();
    textio::SourceStream fs(board, textio::kBlockSize);
    textio::DestStream fd(&sink);
    benchmark::DoNotOptimize(patch_board(fs, fd));
    fd.close();
  }
  benchmark::DoNotOptimize(sink.data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board.size()));
}
BENCHMARK(BM_PatchBoard);

}  // namespace
}  // namespace brdpatch
