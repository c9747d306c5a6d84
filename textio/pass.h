// The end of a pass from a source to an output: what both programs do once
// the filter has run.
#pragma once

#include <string_view>

#include "textio/console.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace textio {

// The messages a pass may end with, shown in this order.
struct PassFailures {
  std::string_view cannot_read;   // a read of the source failed: there is no output
  std::string_view unfinished;    // the source ended before the filter was done
  std::string_view cannot_write;  // the output could not be written or made final
};

// Closes `source`, then makes `dest` the output when the source was read
// without a failure, or drops it (an earlier file of its name stays); shows
// on `console` what went wrong. `finished` is false where the source ended
// before the filter was done: what was read is the output all the same.
// True when nothing went wrong.
bool end_pass(SourceStream& source, DestStream& dest, bool finished, Console& console,
              const PassFailures& failures);

}  // namespace textio
