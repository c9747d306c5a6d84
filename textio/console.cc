#include "textio/console.h"

#include <csignal>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace textio {

namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kCtrlZ = 0x1A;

}  // namespace

Console::Console() : Console(stdin, stdout) {
#ifdef SIGPIPE
  // A reader of standard output that has gone must not end the run halfway
  // through a file; the failed write is reported instead.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
  // The conversion of line ends is done here, the same on every platform.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

Console::Console(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

void Console::write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed_ = true;
  if (std::fflush(out_) != 0) failed_ = true;
}

int Console::read_byte() {
  if (ended_) return kEnd;
  for (;;) {
    const int c = std::getc(in_);
    if (c == kCarriageReturn) continue;
    if (c == EOF || c == kCtrlZ) {
      ended_ = true;
      return kEnd;
    }
    return c;
  }
}

std::string Console::read_line() {
  std::string line;
  for (int c = read_byte(); c != kEnd && c != '\n'; c = read_byte()) {
    line.push_back(static_cast<char>(c));
  }
  return line;
}

int Console::read_char() { return read_byte(); }

}  // namespace textio
