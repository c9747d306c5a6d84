// What the perftests share: the board text in memory, and the timing of a
// filter that reads it from a SourceStream and writes to a DestStream.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/board.h"
#include "textio/block.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace bench {

// A 16 MiB board text, made once.
inline const std::string& perftest_board() {
  static const std::string text = board_text(std::uint64_t{16} << 20);
  return text;
}

// Times `filter(source, dest)` over the board, the source in blocks as from a
// file and the output kept in memory.
template <typename Filter>
void measure_filter(benchmark::State& state, Filter filter) {
  const std::string& board = perftest_board();
  std::string sink;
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
