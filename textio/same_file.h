#pragma once

#include "textio/bytes.h"

namespace textio {

// True when both names lead to one and the same existing file, whether by the
// same name, a symbolic link or a hard link. Opening the second for writing
// would then cut the first to nothing.
bool same_file(const Bytes& a, const Bytes& b);

// True when `name` leads to a plain file (not a FIFO or a device, say), which
// can be read from its start again.
bool is_plain_file(const Bytes& name);

}  // namespace textio
