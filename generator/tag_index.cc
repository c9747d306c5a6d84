/*
 * Marks tags and hand-overs with the same definition that the tests compare every kernel against.
 */
#include "generator/tag_index.h"

namespace brdclone {

void mark_tags_plain(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* hand_overs) {
  simd::mark_bytes<simd::tag_marks_of>(p, n, tags, hand_overs);
}

}  // namespace brdclone
