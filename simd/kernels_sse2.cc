// Every kernel for SSE2, which every x86-64 processor has, and its
// implementation.
#include "simd/kernels_over.h"
#include "simd/sse2.h"

namespace simd {

extern constinit const Implementation kSse2Implementation = kernels_over<Sse2>("sse2", /*walk_bmi2=*/false);

}  // namespace simd
