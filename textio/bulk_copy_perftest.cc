// Speed of the text streams over a board text in memory: one character at a
// time, and in bulk.
#include "testing/filter_perftest.h"
#include "textio/bulk_copy.h"

namespace textio {
namespace {

using simd::StopSet;

void BM_CopyOneByOne(benchmark::State& state) {
  bench::measure_filter(state, [](SourceStream& in, DestStream& out) {
    for (int c = in.get(); c != SourceStream::kEnd; c = in.get()) out.put(c);
  });
}
BENCHMARK(BM_CopyOneByOne);

// The bulk copy up to each of `Stops`, each stop then written by put().
template <typename Stops>
void BM_CopyInBulk(benchmark::State& state) {
  bench::measure_filter(state, [](SourceStream& in, DestStream& out) {
    for (int c = copy_to_stop(Stops{}, in, out); c != SourceStream::kEnd;
         c = copy_to_stop(Stops{}, in, out)) {
      out.put(c);
    }
  });
}
// The end marker stands only at the end: plain text all the way.
using ToEndMarker = StopSet<'^'>;
BENCHMARK_TEMPLATE(BM_CopyInBulk, ToEndMarker);
// A stop every few characters, as inside a T record.
using ToEverySpace = StopSet<' '>;
BENCHMARK_TEMPLATE(BM_CopyInBulk, ToEverySpace);

}  // namespace
}  // namespace textio
