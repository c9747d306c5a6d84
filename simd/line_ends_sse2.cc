// The line-end marking kernel for SSE2.
#include "simd/line_end_kernel.h"
#include "simd/sse2.h"

namespace simd {

void mark_line_end_words_sse2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* crs,
                              std::uint64_t* lfs) {
  mark_line_end_words<Sse2>(p, first, last, crs, lfs);
}

}  // namespace simd
