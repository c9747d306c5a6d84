// The earlier file's extended attributes, its ACL among them, for the file
// that replaces it (OutputFile on POSIX systems).
#pragma once

#include "textio/reason.h"

namespace textio {

// A file whose attributes are read: by the open file `fd`, or else by `path`.
struct AttributesOf {
  const char* path = nullptr;
  int fd = -1;
};

// Gives the file `fd` the extended attributes of the file `from` (its ACL is
// one of them), those that the process may read and set. What `fd` has and
// `from` has not (a default ACL of the folder, say) it drops. Returns why an
// attribute could not be read or given, and in `mode` the permission bits
// that the file may then have: where the ACL is lost, the group bits of a
// mode with an ACL are its mask, and would give the owning group what its
// ACL entry did not, so they become that entry's; where the ACL could not
// even be read, that entry is not known, and they become none.
Reason copy_attributes(AttributesOf from, int fd, unsigned& mode);

}  // namespace textio
