#include "textio/pass.h"

namespace textio {

bool end_pass(SourceStream& source, DestStream& dest, bool finished, Console& console,
              const PassFailures& failures) {
  source.close();
  const bool read = !source.failed();
  bool written = !dest.failed();
  if (read) {
    written = dest.close();
  } else {
    dest.discard();
  }
  if (!read) {
    console.write(failures.cannot_read);
  } else if (!finished) {
    console.write(failures.unfinished);
  }
  if (!written) console.write(failures.cannot_write);
  return read && finished && written;
}

}  // namespace textio
