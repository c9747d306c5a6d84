#include "simd/mark_index.h"

#include <cstring>

namespace simd {

namespace {

// The words from 1 to this one have `look_around` bytes before them and
// after them in the `n` bytes of the block.
std::size_t last_inner_word(std::size_t n, std::size_t look_around) {
  const std::size_t inner = kWordBytes + look_around;
  return n < inner ? 0 : (n - inner) / kWordBytes;
}

// The marks of word `w` of the `n` bytes at `p`, at an edge of the block:
// the bytes it looks at are copied out, in the middle of three words, with
// kBeyondTheBlock for those beyond the block, and marked there.
void mark_edge_word(const unsigned char* p, std::size_t n, std::size_t w, MarkWords kernel,
                    std::size_t look_around, std::uint64_t* one, std::uint64_t* other) {
  unsigned char around[3 * kWordBytes];
  std::memset(around, kBeyondTheBlock, sizeof around);
  const std::size_t start = w * kWordBytes;
  const std::size_t from = start < look_around ? 0 : start - look_around;
  const std::size_t to = n < start + kWordBytes + look_around ? n : start + kWordBytes + look_around;
  std::memcpy(around + kWordBytes + from - start, p + from, to - from);
  std::uint64_t edge_one[2];
  std::uint64_t edge_other[2];
  kernel(around, 1, 1, edge_one, edge_other);
  const std::uint64_t in_block =
      n < start + kWordBytes ? (std::uint64_t{1} << (n - start)) - 1 : ~std::uint64_t{0};
  one[w] = edge_one[1] & in_block;
  other[w] = edge_other[1] & in_block;
}

}  // namespace

void mark_part(const unsigned char* p, std::size_t n, MarkWords kernel, std::size_t look_around,
               std::uint64_t* one, std::uint64_t* other) {
  const std::size_t words = (n + kWordBytes - 1) / kWordBytes;
  const std::size_t last_inner = last_inner_word(n, look_around);
  if (words > 0) mark_edge_word(p, n, 0, kernel, look_around, one, other);
  if (last_inner >= 1) kernel(p, 1, last_inner, one, other);
  for (std::size_t w = last_inner + 1; w < words; ++w)
    mark_edge_word(p, n, w, kernel, look_around, one, other);
}

}  // namespace simd
