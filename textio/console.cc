// The console's reading of replies, the same on every platform; what differs
// is in console_posix.cc and console_windows.cc.
#include "textio/console.h"

#include "textio/text_mode.h"

namespace textio {

Console::Console(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

void Console::write_bytes(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) failed_ = true;
  if (std::fflush(out_) != 0) failed_ = true;
}

int Console::read_byte() {
  if (ended_) return kEnd;
  for (;;) {
    const int c = next_byte();
    if (c == kCarriageReturn) continue;
    if (c == EOF || c == kCtrlZ) {
      ended_ = true;
      return kEnd;
    }
    return c;
  }
}

Bytes Console::read_line() {
  Bytes line;
  for (int c = read_byte(); c != kEnd && c != '\n'; c = read_byte()) {
    line.push_back(static_cast<char>(c));
  }
  take_reply(line);
  return line;
}

int Console::read_char() { return read_byte(); }

}  // namespace textio
