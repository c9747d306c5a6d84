// Every kernel for AdvSIMD (NEON), which every AArch64 processor has, and
// its row.
#include "simd/insert.h"
#include "simd/kernels_over.h"
#include "simd/neon.h"

namespace simd {

extern constinit const Implementation kNeonKernels =
    kernels_over<Neon>("neon", kNeon, insert_after_marked_moves, /*walk_bmi2=*/false);

}  // namespace simd
