// The record marking kernel for NEON.
#include "rewriter/record_kernel.h"
#include "simd/neon.h"

namespace brdpatch {

void mark_record_words_neon(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                            std::uint64_t* fields) {
  mark_record_words<simd::Neon>(p, first, last, scan, fields);
}

}  // namespace brdpatch
