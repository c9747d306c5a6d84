// The record marking kernel for SSE2.
#include "rewriter/record_kernel.h"
#include "simd/sse2.h"

namespace brdpatch {

void mark_record_words_sse2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                            std::uint64_t* fields) {
  mark_record_words<simd::Sse2>(p, first, last, scan, fields);
}

}  // namespace brdpatch
