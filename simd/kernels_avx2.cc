// Every kernel for AVX2, and its implementation; this file is compiled
// with BRD_FLAGS_avx2. brdpatch's walk is compiled for AVX2 with BMI1 and
// BMI2, which every processor with AVX2 has but a virtual machine may leave
// out.
#include "simd/avx2.h"
#include "simd/kernels_over.h"

namespace simd {

extern constinit const Implementation kAvx2Implementation = kernels_over<Avx2>("avx2", /*walk_bmi2=*/true);

}  // namespace simd
