#pragma once

#include "textio/bytes.h"

namespace textio {

// True when both names lead to one and the same existing file, whether by the
// same name, a symbolic link or a hard link. Opening the second for writing
// would then cut the first to nothing.
bool same_file(const Bytes& a, const Bytes& b);

// The file that the name `name` leads to, looked at once, for a run that
// asks of many names whether they lead to it too (same_file()).
class FileLookedAt {
 public:
  explicit FileLookedAt(const Bytes& name);
  bool is(const Bytes& other) const;

 private:
#ifdef _WIN32
  const Bytes& name_;
#else
  bool exists_ = false;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
#endif
};

// True when `name` leads to a plain file (not a FIFO or a device, say), which
// can be read from its start again.
bool is_plain_file(const Bytes& name);

}  // namespace textio
