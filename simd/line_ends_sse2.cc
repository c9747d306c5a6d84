// The line-end kernel for SSE2.
#include "simd/line_end_kernel.h"
#include "simd/sse2.h"

namespace simd {

unsigned char* rewrite_line_end_words_sse2(const unsigned char* p, std::size_t first, std::size_t last,
                                           unsigned char* out) {
  return rewrite_line_end_words<Sse2>(p, first, last, out);
}

}  // namespace simd
