// The tag marking kernel for SSE2.
#include "generator/tag_kernel.h"
#include "simd/sse2.h"

namespace brdclone {

void mark_tag_words_sse2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* tags,
                         std::uint64_t* stops) {
  mark_tag_words<simd::Sse2>(p, first, last, tags, stops);
}

}  // namespace brdclone
