// What the perftests share: the board text in memory, and the timing of a
// filter that reads it from a SourceStream and writes to a DestStream.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/board.h"
#include "textio/block.h"
#include "textio/dest_stream.h"
#include "textio/marked_block.h"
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

// Times `mark(p, n, first, second)` over the board a marked part at a time,
// as a filter's marks are made; the way of marking is the benchmark's
// argument (a textio::MarkWay), and a way this processor lacks is skipped.
template <typename Mark>
void measure_marking(benchmark::State& state, Mark mark) {
  const auto way = static_cast<textio::MarkWay>(state.range(0));
  if (!textio::can_mark(way)) {
    state.SkipWithError("this processor cannot mark that way");
    return;
  }
  const std::string& board = perftest_board();
  const auto* bytes = reinterpret_cast<const unsigned char*>(board.data());
  constexpr std::size_t kPart = textio::MarkedBlock::kMarkedBytes;
  std::vector<std::uint64_t> first(textio::MarkedBlock::kWords);
  std::vector<std::uint64_t> second(textio::MarkedBlock::kWords);
  for (auto _ : state) {
    for (std::size_t at = 0; at < board.size(); at += kPart) {
      mark(bytes + at, std::min(kPart, board.size() - at), first.data(), second.data(), way);
    }
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board.size()));
}

// The ways of marking, as arguments of a marking benchmark.
inline void every_way(benchmark::internal::Benchmark* b) {
  for (const textio::MarkWay way :
       {textio::MarkWay::kAvx2, textio::MarkWay::kSse2, textio::MarkWay::kOneByOne}) {
    b->Arg(static_cast<int>(way));
  }
  b->ArgName("way");
}

}  // namespace bench
