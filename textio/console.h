// The text console: prompts and messages out, replies in.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace textio {

// The dialogue with the user. Everything written is on the screen before the
// next reply is awaited. Replies are read as DOS-family console text: carriage
// returns are dropped, and a Ctrl-Z (0x1A) ends the reply and, from then on,
// standard input, just as the real end of input does.
class Console {
 public:
  static constexpr int kEnd = -1;

  // Talks over standard input and output.
  Console();
  // Talks over the given streams (tests).
  Console(std::FILE* in, std::FILE* out);

  // Writes `text` and shows it at once. A failed write (a closed or broken
  // standard output) is remembered, never fatal.
  void write(std::string_view text);

  // One reply line without its line break. A reply cut by the end of input is
  // still a reply; no reply at all is the empty line.
  std::string read_line();

  // One character of the reply, leaving the rest of the line unread; kEnd at
  // the end of input.
  int read_char();

  // Some write to the console failed.
  bool failed() const { return failed_; }

 private:
  int read_byte();

  std::FILE* in_;
  std::FILE* out_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace textio
