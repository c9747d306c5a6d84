// Test support for the fuzz targets: a failed check, a source file taken
// from the fuzzer's input together with the size of the pieces it comes in,
// and the implementation of the kernels that an input is fuzzed with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "simd/implementation.h"
#include "testing/runnable.h"

namespace textio {

// Ends the run, so that libFuzzer keeps the input, when `condition` is false.
inline void require(bool condition) {
  if (!condition) std::abort();
}

// The fuzzer's input read as one byte that sets the size of the pieces the
// source comes in (0 to 40 bytes, 0 for all at once; the output is written in
// blocks of DestStream::kMinBlock plus that many bytes), then the bytes of
// the source file.
struct PiecedSource {
  std::size_t chunk;
  std::string_view bytes;
};

// The input from `data[skip]` on, as a PiecedSource; false when it is empty.
inline bool pieced_source(const std::uint8_t* data, std::size_t size, std::size_t skip, PiecedSource& out) {
  if (size <= skip) return false;
  out.chunk = data[skip] % 41;
  out.bytes = std::string_view(reinterpret_cast<const char*>(data) + skip + 1, size - skip - 1);
  return true;
}

// Of the implementations that this processor runs, the one that `pick` (a
// number taken from the input, not a byte of its own) falls on: each is
// fuzzed, and none more often than the others.
inline const simd::Implementation& fuzzed_implementation(std::size_t pick) {
  const std::vector<const simd::Implementation*> all = runnable_implementations();
  return *all[pick % all.size()];
}

}  // namespace textio
