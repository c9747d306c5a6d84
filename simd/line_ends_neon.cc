// The line-end kernel for NEON.
#include "simd/line_end_kernel.h"
#include "simd/neon.h"

namespace simd {

unsigned char* rewrite_line_end_words_neon(const unsigned char* p, std::size_t first, std::size_t last,
                                           unsigned char* out) {
  return rewrite_line_end_words<Neon>(p, first, last, out);
}

}  // namespace simd
