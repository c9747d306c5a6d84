// The tag marking kernel for NEON.
#include "generator/tag_kernel.h"
#include "simd/neon.h"

namespace brdclone {

void mark_tag_words_neon(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* tags,
                         std::uint64_t* stops) {
  mark_tag_words<simd::Neon>(p, first, last, tags, stops);
}

}  // namespace brdclone
