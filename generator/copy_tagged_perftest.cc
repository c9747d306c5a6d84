// Speed of the tagging copy over a board text in memory.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/board.h"
#include "generator/copy_tagged.h"
#include "textio/block.h"

namespace brdclone {
namespace {

void BM_CopyTagged(benchmark::State& state) {
  const std::string board = bench::board_text(std::uint64_t{16} << 20);
  std::string sink;
  for (auto _ : state) {
    sink.clear();
    textio::SourceStream s_ptr(board, textio::kBlockSize);
    textio::DestStream d_ptr(&sink);
    TagFlags flags;
    copy_tagged(s_ptr, d_ptr, '1', flags);
    d_ptr.close();
  }
  benchmark::DoNotOptimize(sink.data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board.size()));
}
BENCHMARK(BM_CopyTagged);

}  // namespace
}  // namespace brdclone
