// The record marking kernel for AVX2; this file is compiled with -mavx2.
#include "rewriter/record_kernel.h"
#include "simd/avx2.h"

namespace brdpatch {

void mark_record_words_avx2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                            std::uint64_t* fields) {
  mark_record_words<simd::Avx2>(p, first, last, scan, fields);
}

}  // namespace brdpatch
