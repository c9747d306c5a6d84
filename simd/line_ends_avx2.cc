// The line-end kernel for AVX2; this file is compiled with -mavx2.
#include "simd/avx2.h"
#include "simd/line_end_kernel.h"

namespace simd {

unsigned char* rewrite_line_end_words_avx2(const unsigned char* p, std::size_t first, std::size_t last,
                                           unsigned char* out) {
  return rewrite_line_end_words<Avx2>(p, first, last, out);
}

}  // namespace simd
