// The line-end marking kernel for AVX2; this file is compiled with -mavx2.
#include "simd/avx2.h"
#include "simd/line_end_kernel.h"

namespace simd {

void mark_line_end_words_avx2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* crs,
                              std::uint64_t* lfs) {
  mark_line_end_words<Avx2>(p, first, last, crs, lfs);
}

}  // namespace simd
