// The text console: prompts and messages out, replies in.
#pragma once

#include <cstdio>
#include <string_view>
#ifdef _WIN32
#include <string>
#endif

#include "textio/bytes.h"
#include "textio/reason.h"

namespace textio {

// The dialogue with the user. Everything written is on the screen before the
// next reply is awaited. Prompts and messages go to standard output; the
// reason of a failure goes to standard error, one line of its own. Replies are read as DOS-family console
// text: carriage returns are dropped, and a Ctrl-Z (0x1A) ends the reply and, from then on, standard input,
// just as the real end of input does.
//
// On Windows the console is a window and names may be in any language. A
// reply typed in a console window is read as the characters typed (UTF-16)
// and handed out as UTF-8; a reply from a pipe or a file is taken as UTF-8
// when it is valid UTF-8, and otherwise in the console's input code page (the
// OEM code page when there is none). Texts are written to a console window
// as characters, and to a pipe or a file in the encoding the last reply came
// in. A program that has its console window to itself (started by a
// double-click) keeps the window open at its end, saying so, until the user
// presses Enter or closes it, so that the whole dialogue can be read.
class Console {
 public:
  static constexpr int kEnd = -1;

  // Talks over standard input, output and error for the program `program`,
  // whose name starts every line on standard error.
  explicit Console(std::string_view program);
  // Talks over the given streams (tests); reasons go to `err`.
  Console(std::string_view program, std::FILE* in, std::FILE* out, std::FILE* err = nullptr);
  // On Windows, a window of its own waits here for Enter.
  ~Console();  // NOLINT(performance-trivially-destructible)
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes `text` and shows it at once. The first failed write (a full,
  // closed or broken standard output) is said on standard error as cat says
  // it ("PROGRAM: write error: REASON") and remembered: failed() is then true
  // for good, and the program makes nothing more.
  void write(std::string_view text);

  // Writes "PROGRAM: SUBJECT: REASON" and a line break to standard error, as
  // Unix tools do ("PROGRAM: REASON" for an empty subject), the subject as
  // shown_name() shows it. Where standard output and standard error go to
  // one terminal, file or pipe, the line starts on a line of its own;
  // standard output gets no byte of it. Never fatal.
  void explain(std::string_view subject, const Reason& reason);
  // The same, unless a reason of the same text has been explained so once
  // already: a note that holds for the whole run.
  void explain_once(std::string_view subject, const Reason& reason);

  // One reply line without its line break. A reply cut by the end of input is
  // still a reply; no reply at all is the empty line.
  Bytes read_line();

  // One character of the reply, leaving the rest of the line unread; kEnd at
  // the end of input.
  int read_char();

  // A write to standard output failed.
  bool failed() const { return failed_; }

 private:
  int read_byte();
  // The next byte of standard input, or EOF.
  int next_byte();
  // Takes a reply line as the platform gives it to the program.
  void take_reply(Bytes& line);
  void write_bytes(std::string_view bytes);
  // Remembers that a write to standard output failed with `error`, and says so.
  void write_failed(SystemError error);
  // Writes a line to standard error as the platform takes it.
  void write_error(std::string_view line);
  // Standard output and standard error end up in one place: a terminal, a
  // file or a pipe.
  bool streams_meet() const;
  std::string_view program_;
  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  bool ended_ = false;
  bool failed_ = false;
  bool at_line_start_ = true;           // the last text written ended with a line break
  std::string_view explained_once_[2];  // the texts that explain_once() has said
#ifdef _WIN32
  bool read_typed();
  void* input_window_ = nullptr;   // standard input, when it is a console window
  void* output_window_ = nullptr;  // standard output, when it is a console window
  void* error_window_ = nullptr;   // standard error, when it is a console window
  std::string typed_;              // what was typed and is not yet read, as UTF-8
  std::size_t typed_at_ = 0;
  wchar_t typed_half_ = 0;            // the first half of a surrogate pair still to come
  unsigned reply_code_page_ = 65001;  // the code page of the last reply (CP_UTF8 at first)
#endif
};

// What a console window that waits for Enter at the end shows, on a line of
// its own.
inline constexpr std::string_view kPressEnter = "\nPress Enter to close this window.";

// Whether a program at its end waits for the user before its console window
// goes: only when it is the one process on its console (as a double-click
// starts it) and neither standard input nor standard output is redirected.
// A program started from a console window or a script shares that console.
constexpr bool keeps_window_open(unsigned console_processes, bool input_is_console, bool output_is_console) {
  return console_processes == 1 && input_is_console && output_is_console;
}

}  // namespace textio
