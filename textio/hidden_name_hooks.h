// The call of hidden_name() that a test may put a stand-in in the place of
// (with StandIn, in output_file_hooks.h). For hidden_name.cc and the tests
// alone.
#pragma once

#include "textio/bytes.h"

namespace textio {

// Appends to a hidden file's name the six characters that tell it from
// others, different from run to run and from `attempt` to attempt. A test
// puts a stand-in here whose names it knows, to take them first.
using SuffixCall = void (*)(Bytes& name, unsigned attempt);
extern SuffixCall append_suffix_call;

}  // namespace textio
