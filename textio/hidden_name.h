// The name of the hidden file that an output is written to before it takes
// the place of its file: ".NAME.XXXXXX" beside NAME, on every platform.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/bytes.h"

namespace textio {

// What the hidden name adds to the file's: "." before, "." and six
// characters after.
inline constexpr std::size_t kHiddenNameAdded = 8;

// ".BASE.XXXXXX" for the file whose name's last part is `base`: BASE cut
// short, not inside a character, to at most `room` units of the system's
// names (bytes; on Windows UTF-16 units), and XXXXXX from append_suffix_call,
// different from run to run and from `attempt` to attempt.
Bytes hidden_name(std::string_view base, std::size_t room, unsigned attempt);

}  // namespace textio
