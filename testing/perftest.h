// What the perftests of the kernels share: the board text in memory, the
// implementations as a benchmark's arguments, and the timing of a marking
// kernel. testing/filter_perftest.h times the filters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "simd/implementation.h"
#include "simd/mark_index.h"
#include "testing/board.h"

namespace bench {

// A 16 MiB board text, made once.
inline const std::string& perftest_board() {
  static const std::string text = board_text(std::uint64_t{16} << 20);
  return text;
}

// The implementation whose place in simd::implementations() is the
// benchmark's argument, with the benchmark labelled by its name; null, and
// the benchmark skipped, when this processor cannot run it.
inline const simd::Implementation* implementation_of(benchmark::State& state) {
  const auto place = static_cast<std::size_t>(state.range(0));
  const std::span<const simd::Implementation* const> all = simd::implementations();
  if (place >= all.size() || !simd::processor_has(all[place]->needs)) {
    state.SkipWithError("this processor cannot run that implementation");
    return nullptr;
  }
  state.SetLabel(all[place]->name);
  return all[place];
}

// Times the marking kernel of `family` of the implementation whose place is
// the benchmark's argument over the board, a marked part at a time, as a
// filter's marks are made; one that this processor cannot run is skipped.
inline void measure_marking(benchmark::State& state, simd::MarkWords simd::Implementation::*family,
                            std::size_t look_around) {
  const simd::Implementation* const implementation = implementation_of(state);
  if (implementation == nullptr) return;
  const std::string& board = perftest_board();
  const auto* bytes = reinterpret_cast<const unsigned char*>(board.data());
  constexpr std::size_t kPart = simd::MarkedPart::kMarkedBytes;
  std::vector<std::uint64_t> first(simd::MarkedPart::kWords);
  std::vector<std::uint64_t> second(simd::MarkedPart::kWords);
  for (auto _ : state) {
    for (std::size_t at = 0; at < board.size(); at += kPart) {
      simd::mark_part(bytes + at, std::min(kPart, board.size() - at), implementation->*family, look_around,
                      first.data(), second.data());
    }
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board.size()));
}

// The place of each implementation in simd::implementations(), as the
// arguments of a benchmark.
inline void every_implementation(benchmark::internal::Benchmark* b) {
  for (std::size_t place = 0; place < simd::implementations().size(); ++place)
    b->Arg(static_cast<int>(place));
  b->ArgName("implementation");
}

}  // namespace bench
