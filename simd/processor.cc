#include "simd/processor.h"

namespace simd {

namespace {

// The features of this processor, as far as this build has kernels for them.
unsigned read_features() {
  unsigned features = kPlain;
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) features |= kSse2;
  if (__builtin_cpu_supports("avx2")) features |= kAvx2;
  if (__builtin_cpu_supports("popcnt")) features |= kPopcnt;
  if (__builtin_cpu_supports("bmi2")) features |= kBmi2;
  if (__builtin_cpu_supports("avx512bw")) features |= kAvx512bw;
  if (__builtin_cpu_supports("avx512vbmi2")) features |= kAvx512vbmi2;
#elif defined(__aarch64__)
  features |= kNeon;
#endif
  return features;
}

}  // namespace

bool processor_has(unsigned needs) {
  // Read at the first question; the programs ask from one thread.
  static bool known = false;
  static unsigned features = 0;
  if (!known) {
    features = read_features();
    known = true;
  }
  return (features & needs) == needs;
}

}  // namespace simd
