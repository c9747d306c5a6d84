// The console's reading of replies, the same on every platform; what differs
// is in console_posix.cc and console_windows.cc.
#include "textio/console.h"

#include "simd/text_mode.h"
#include "textio/block.h"
#include "textio/file_name.h"

namespace textio {

// program_ is only a view, so the name must outlive the console.
Console::Console(std::string_view program, std::FILE* in, std::FILE* out, std::FILE* err)
    : program_(program), in_(in), out_(out), err_(err) {
  set_program_name(program);
}

void Console::write_bytes(std::string_view bytes) {
  if (failed_) return;
  // Set before the write, so that if it fails, explain() already knows whether this text left a
  // line unfinished.
  if (!bytes.empty()) at_line_start_ = bytes.back() == '\n';
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size() || std::fflush(out_) != 0)
    write_failed(last_stdio_error());
}

void Console::write_failed(SystemError error) {
  failed_ = true;
  explain("write error", {.code = error});
}

int Console::read_byte() {
  if (ended_) return kEnd;
  for (;;) {
    const int c = next_byte();
    if (c == simd::kCarriageReturn) continue;
    if (c == EOF || c == simd::kCtrlZ) {
      // Remembered, so later reads return kEnd without asking for input again.
      ended_ = true;
      return kEnd;
    }
    return c;
  }
}

Bytes Console::read_line() {
  Bytes line;
  // Input that ends after "ab" still gives "ab"; the next call gives an empty line.
  for (int c = read_byte(); c != kEnd && c != '\n'; c = read_byte()) {
    line.push_back(static_cast<char>(c));
  }
  take_reply(line);
  return line;
}

int Console::read_char() { return read_byte(); }

void Console::explain(std::string_view subject, const Reason& reason) {
  if (err_ == nullptr) return;
  const bool shared = streams_meet();
  Bytes line;
  // Ends an unfinished prompt first, so the reason doesn't run on from it.
  if (!at_line_start_ && shared) line.push_back('\n');
  line.append(program_);
  line.append(": ");
  // No reply at all names nothing.
  if (!subject.empty()) {
    line.append(shown_name(subject));
    line.append(": ");
  }
  line.append(words_of(reason));
  line.push_back('\n');
  write_error(line);
  // Where the two meet, the dialogue goes on at the start of a line.
  if (shared) at_line_start_ = true;
}

void Console::explain_once(std::string_view subject, const Reason& reason) {
  // The slots fill in order, and an empty one is free. Once both are taken, a third text is
  // explained on every call. The slots hold views, so a reason's text must stay valid as long as
  // the console may compare against it.
  for (std::string_view& said : explained_once_) {
    // An empty text would equal a free slot and be dropped as already said.
    if (reason.text.empty()) break;
    if (said == reason.text) return;
    if (said.empty()) {
      said = reason.text;
      explain(subject, reason);
      return;
    }
  }
  explain(subject, reason);
}

}  // namespace textio
