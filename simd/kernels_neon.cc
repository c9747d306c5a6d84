// Every kernel for AdvSIMD (NEON), which every AArch64 processor has, and
// its implementation.
#include "simd/kernels_over.h"
#include "simd/neon.h"

namespace simd {

extern constinit const Implementation kNeonImplementation = kernels_over<Neon>("neon", /*walk_bmi2=*/false);

}  // namespace simd
