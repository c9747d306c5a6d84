// Speed of the line-end kernels: a board with LF line ends, and one with
// lone CRs, rewritten a block at a time, as a fast path takes them.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "simd/line_ends.h"
#include "testing/perftest.h"

namespace simd {
namespace {

// Times the line-end kernel of the implementation whose place is the
// benchmark's argument over a 16 MiB board of `kind`; one that this
// processor cannot run is skipped.
void measure_rewrite(benchmark::State& state, bench::BoardKind kind) {
  const Implementation* const implementation = bench::implementation_of(state);
  if (implementation == nullptr) return;
  const std::string board = bench::board_text(std::size_t{16} << 20, kind);
  const auto* bytes = reinterpret_cast<const unsigned char*>(board.data());
  // The size of the blocks that the streams read.
  constexpr std::size_t kBlockSize = std::size_t{512} * 1024;
  std::vector<unsigned char> out(2 * kBlockSize + kLineEndStores);
  bool lone_cr = false;
  for (auto _ : state) {
    for (std::size_t at = 0; at < board.size(); at += kBlockSize) {
      const std::size_t n = std::min(kBlockSize, board.size() - at);
      benchmark::DoNotOptimize(
          rewrite_line_ends(bytes + at, n, out.data(), implementation->rewrite_line_ends, lone_cr));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board.size()));
}

void BM_RewriteLfLineEnds(benchmark::State& state) { measure_rewrite(state, bench::BoardKind::kLf); }
BENCHMARK(BM_RewriteLfLineEnds)->Apply(bench::every_implementation);

void BM_RewriteLoneCrs(benchmark::State& state) { measure_rewrite(state, bench::BoardKind::kCr); }
BENCHMARK(BM_RewriteLoneCrs)->Apply(bench::every_implementation);

}  // namespace
}  // namespace simd
