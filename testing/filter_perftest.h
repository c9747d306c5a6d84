// What the perftests of the filters and the streams share: the timing of a
// filter that reads the board text from a SourceStream and writes to a
// DestStream.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "testing/perftest.h"
#include "textio/block.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace bench {

// Times `filter(source, dest)` over the board, the source in blocks as from a
// file and the output kept in memory.
template <typename Filter>
void measure_filter(benchmark::State& state, Filter filter) {
  const std::string& board = perftest_board();
  textio::Bytes sink;
  for (auto _ : state) {
    sink.clear();
    textio::SourceStream source(board, textio::kBlockSize);
    textio::DestStream dest(&sink);
    filter(source, dest);
    dest.close();
    benchmark::DoNotOptimize(sink.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board.size()));
}

}  // namespace bench
