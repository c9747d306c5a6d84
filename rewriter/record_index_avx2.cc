// The record marking kernel for AVX2; this file is compiled with -mavx2.
#include "rewriter/record_kernel.h"
#include "textio/simd_avx2.h"

namespace brdpatch {

void mark_record_words_avx2(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* scan,
                            std::uint64_t* runs) {
  mark_record_words<textio::Avx2>(p, first, last, scan, runs);
}

}  // namespace brdpatch
