// The tag marking kernel for AVX2; this file is compiled with -mavx2.
#include "generator/tag_kernel.h"
#include "simd/avx2.h"

namespace brdclone {

void mark_tag_words_avx2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* tags,
                         std::uint64_t* stops) {
  mark_tag_words<simd::Avx2>(p, first, last, tags, stops);
}

}  // namespace brdclone
