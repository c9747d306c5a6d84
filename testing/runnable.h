// Test support: of a list of kernels' holders, each naming the features it
// needs (simd::Implementation, the vector types' probes), those that this
// processor runs, in the list's order.
#pragma once

#include <span>
#include <vector>

#include "simd/implementation.h"
#include "simd/processor.h"

namespace textio {

template <typename T>
std::vector<const T*> runnable(std::span<const T* const> all) {
  std::vector<const T*> runnable;
  for (const T* each : all) {
    if (simd::processor_has(each->needs)) runnable.push_back(each);
  }
  return runnable;
}

// The implementations that this processor runs, best first.
inline std::vector<const simd::Implementation*> runnable_implementations() {
  return runnable(simd::implementations());
}

}  // namespace textio
