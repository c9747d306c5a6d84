// A block's lone CRs and LFs taken by a fast path: the rest of the block
// rewritten by a line-end kernel (simd/line_ends.h) into the same text with
// CR LF line ends, which the fast paths copy as they stand.
#pragma once

#include <cstddef>
#include <span>

#include "simd/implementation.h"
#include "simd/line_ends.h"
#include "textio/source_stream.h"

namespace textio {

// Both out of line: inlined, they made the walks that call them larger and
// their loops short of registers.

// Rewrites the unread bytes of the current block of `fs` so by `kernel` (an
// implementation's rewrite_line_ends), unless they are rewritten already.
[[gnu::noinline]] inline void take_line_ends(SourceStream& fs, simd::RewriteLineEnds kernel) {
  static_assert(simd::kLineEndStores <= SourceStream::kRewriteSpare, "a kernel's stores stay in the space");
  fs.rewrite_unread([kernel](const unsigned char* p, std::size_t n, unsigned char* out, bool& lone_cr) {
    return simd::rewrite_line_ends(p, n, out, kernel, lone_cr);
  });
}

// At the start of a block of `fs` (the rules hand out the first character
// of each), takes its line ends if it starts with a lone CR or LF: a block
// that starts so most likely ends all its lines so, and is rewritten before
// a fast path marks it, not at the first mark.
[[gnu::noinline]] inline void take_line_ends_of_a_lone_start(SourceStream& fs, simd::RewriteLineEnds kernel) {
  const std::span<const unsigned char> unread = fs.unread();
  if (!fs.rewritten() && unread.data() - fs.block().data() <= 1 && simd::starts_with_a_lone_line_end(unread))
    take_line_ends(fs, kernel);
}

}  // namespace textio
