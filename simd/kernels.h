// A family of kernels that do one job (mark a block's records, mark its
// tags, put a byte after each marked byte of a word), each for an
// instruction set: one constant table per family, best first, with the
// plain definition last. The fastest kernel that the processor can run is
// chosen once; the tests run every kernel of the table against the plain
// definition. A new instruction set is one kernel file and one row in each
// table.
#pragma once

#include <cstddef>
#include <span>

#include "simd/processor.h"

namespace simd {

template <typename Function>
struct Kernel {
  const char* name;  // as the tests and the perftests show it
  unsigned needs;    // the Features it runs on
  Function function;
};

// The first kernel of `table` that this processor can run; the last row,
// the plain definition, runs on any.
template <typename Function>
const Kernel<Function>& fastest(std::span<const Kernel<Function>> table) {
  for (const Kernel<Function>& kernel : table) {
    if (processor_has(kernel.needs)) return kernel;
  }
  return table.back();
}

}  // namespace simd
