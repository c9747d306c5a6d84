// The console on POSIX systems: replies and texts are bytes, passed as they
// are.
#include <csignal>

#include "textio/console.h"

namespace textio {

Console::Console() : Console(stdin, stdout) {
  // A reader of standard output that has gone must not end the run halfway
  // through a file; the failed write is reported instead.
  std::signal(SIGPIPE, SIG_IGN);
}

Console::~Console() = default;

void Console::write(std::string_view text) { write_bytes(text); }

int Console::next_byte() { return std::getc(in_); }

void Console::take_reply(Bytes&) {}

}  // namespace textio
