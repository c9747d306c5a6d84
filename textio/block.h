#pragma once

#include <cstddef>

namespace textio {

// Files are read and written in blocks of this size. Fewer, larger reads and
// writes cost the system less per byte; two blocks of this size are most of
// what a program holds in memory, whatever the size of the file.
inline constexpr std::size_t kBlockSize = std::size_t{512} * 1024;

}  // namespace textio
