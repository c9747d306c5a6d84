#pragma once

namespace brdpatch {

// The board text ends at this character; nothing after it is read.
inline constexpr int kEndMarker = '^';

}  // namespace brdpatch
