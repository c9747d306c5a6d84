// Speed of the text streams over a board text in memory: one character at a
// time, and in bulk.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/board.h"
#include "textio/block.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace textio {
namespace {

const std::string& board() {
  static const std::string text = bench::board_text(std::uint64_t{16} << 20);
  return text;
}

void finish(benchmark::State& state, std::string& sink) {
  benchmark::DoNotOptimize(sink.data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board().size()));
}

void BM_CopyOneByOne(benchmark::State& state) {
  std::string sink;
  for (auto _ : state) {
    sink.clear();
    SourceStream in(board(), kBlockSize);
    DestStream out(&sink);
    for (int c = in.get(); c != SourceStream::kEnd; c = in.get()) out.put(c);
    out.close();
  }
  finish(state, sink);
}
BENCHMARK(BM_CopyOneByOne);

// The bulk copy up to the end marker, which stands only at the end.
void BM_CopyInBulk(benchmark::State& state) {
  std::string sink;
  for (auto _ : state) {
    sink.clear();
    SourceStream in(board(), kBlockSize);
    DestStream out(&sink);
    for (int c = in.copy_to_stop(StopSet<'^'>{}, out); c != SourceStream::kEnd;
         c = in.copy_to_stop(StopSet<'^'>{}, out)) {
      out.put(c);
    }
    out.close();
  }
  finish(state, sink);
}
BENCHMARK(BM_CopyInBulk);

// The bulk copy stopping at every space, as inside a T record.
void BM_CopyToEverySpace(benchmark::State& state) {
  std::string sink;
  for (auto _ : state) {
    sink.clear();
    SourceStream in(board(), kBlockSize);
    DestStream out(&sink);
    for (int c = in.copy_to_stop(StopSet<' '>{}, out); c != SourceStream::kEnd;
         c = in.copy_to_stop(StopSet<' '>{}, out)) {
      out.put(c);
    }
    out.close();
  }
  finish(state, sink);
}
BENCHMARK(BM_CopyToEverySpace);

}  // namespace
}  // namespace textio
