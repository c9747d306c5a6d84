#pragma once

#include <cstddef>

namespace textio {

// Files are read and written in blocks of this size.
inline constexpr std::size_t kBlockSize = std::size_t{128} * 1024;

}  // namespace textio
