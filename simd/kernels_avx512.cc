// Every kernel for AVX-512, and its implementation; this file is compiled
// with BRD_FLAGS_avx512, and brdpatch's walk for AVX2 with BMI1 and BMI2.
#include "simd/avx512.h"
#include "simd/kernels_over.h"

namespace simd {

extern constinit const Implementation kAvx512Implementation =
    kernels_over<Avx512>("avx512", /*walk_bmi2=*/true);

}  // namespace simd
