#include "simd/processor.h"

// glibc's record of what the processor can run, from 2.33 on.
#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
// The header is C's: its functions return _Bool, which clang's strict C++
// does not know as g++ does.
#if defined(__clang__)
#define _Bool bool  // NOLINT(bugprone-reserved-identifier): the header's own word
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define BRD_LIBC_KNOWS_FEATURES 1
#endif

namespace simd {

namespace {

// The features of this processor, as far as this build has kernels for them.
unsigned read_features() {
  unsigned features = kPlain;
#if defined(BRD_LIBC_KNOWS_FEATURES)
  // The C library has asked the processor already, at start-up, and keeps
  // what it found usable; asking again (libgcc's __builtin_cpu_init) costs a
  // tenth of a run on a small board where each cpuid leaves a virtual machine.
  if (CPU_FEATURE_ACTIVE(SSE2)) features |= kSse2;
  if (CPU_FEATURE_ACTIVE(AVX2)) features |= kAvx2;
  if (CPU_FEATURE_ACTIVE(POPCNT)) features |= kPopcnt;
  if (CPU_FEATURE_ACTIVE(BMI1)) features |= kBmi1;
  if (CPU_FEATURE_ACTIVE(BMI2)) features |= kBmi2;
  if (CPU_FEATURE_ACTIVE(AVX512BW)) features |= kAvx512bw;
  if (CPU_FEATURE_ACTIVE(AVX512_VBMI2)) features |= kAvx512vbmi2;
#elif defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) features |= kSse2;
  if (__builtin_cpu_supports("avx2")) features |= kAvx2;
  if (__builtin_cpu_supports("popcnt")) features |= kPopcnt;
  if (__builtin_cpu_supports("bmi")) features |= kBmi1;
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
