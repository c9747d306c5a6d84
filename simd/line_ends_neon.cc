// The line-end marking kernel for NEON.
#include "simd/line_end_kernel.h"
#include "simd/neon.h"

namespace simd {

void mark_line_end_words_neon(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* crs,
                              std::uint64_t* lfs) {
  mark_line_end_words<Neon>(p, first, last, crs, lfs);
}

}  // namespace simd
