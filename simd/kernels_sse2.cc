// Every kernel for SSE2, which every x86-64 processor has, and its row.
#include "simd/insert.h"
#include "simd/kernels_over.h"
#include "simd/sse2.h"

namespace simd {

extern constinit const Implementation kSse2Kernels =
    kernels_over<Sse2>("sse2", kSse2, insert_after_marked_moves, /*walk_bmi2=*/false);

}  // namespace simd
