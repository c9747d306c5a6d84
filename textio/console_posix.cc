// The console on POSIX systems: replies and texts are bytes, passed as they
// are.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "textio/console.h"

namespace textio {

Console::Console(std::string_view program) : Console(program, stdin, stdout, stderr) {
  // A reader of standard output that has gone must not end the run halfway
  // through a file; the failed write is reported instead.
  std::signal(SIGPIPE, SIG_IGN);
}

Console::~Console() = default;

void Console::write(std::string_view text) { write_bytes(text); }

void Console::write_error(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

bool Console::streams_meet() const {
  if (isatty(fileno(out_)) == 1 && isatty(fileno(err_)) == 1) return true;
  struct stat out {};
  struct stat err {};
  return fstat(fileno(out_), &out) == 0 && fstat(fileno(err_), &err) == 0 && out.st_dev == err.st_dev &&
         out.st_ino == err.st_ino;
}

int Console::next_byte() { return std::getc(in_); }

void Console::take_reply(Bytes&) {}

}  // namespace textio
