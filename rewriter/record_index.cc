/*
 * Marks a block's records and fields by the byte-by-byte definition, without vector kernels.
 */
#include "rewriter/record_index.h"

#include "simd/record_kernel.h"

namespace brdpatch {

void mark_records_plain(const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* fields) {
  simd::mark_bytes<simd::record_marks_of>(p, n, scan, fields);
}

}  // namespace brdpatch
