#include "textio/console.h"

#include <csignal>

#include "textio/text_mode.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "textio/file_name.h"
#endif

namespace textio {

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
  DWORD mode = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (GetConsoleMode(input, &mode)) input_window_ = input;
  if (GetConsoleMode(output, &mode)) output_window_ = output;
#endif
}

Console::Console(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

Console::~Console() {
#ifdef _WIN32
  DWORD processes[2];
  const DWORD count = GetConsoleProcessList(processes, 2);
  if (!keeps_window_open(count, input_window_ != nullptr, output_window_ != nullptr)) return;
  // Waits for an Enter typed from now on; closing the window ends the process.
  wchar_t typed[64];
  DWORD n = 0;
  while (ReadConsoleW(input_window_, typed, 64, &n, nullptr) && n > 0) {
    if (std::wstring_view(typed, n).find_first_of(L"\r\n") != std::wstring_view::npos) break;
  }
#endif
}

void Console::write(std::string_view text) {
#ifdef _WIN32
  if (output_window_ != nullptr) {
    const std::wstring characters = to_utf16(text);
    DWORD written = 0;
    const auto size = static_cast<DWORD>(characters.size());
    if (size > 0 &&
        (!WriteConsoleW(output_window_, characters.data(), size, &written, nullptr) || written != size)) {
      failed_ = true;
    }
    return;
  }
  if (reply_code_page_ != CP_UTF8) {
    write_bytes(code_page_from_utf8(text, reply_code_page_));
    return;
  }
#endif
  write_bytes(text);
}

void Console::write_bytes(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) failed_ = true;
  if (std::fflush(out_) != 0) failed_ = true;
}

#ifdef _WIN32
// Reads what the user has typed (a line, in the console's usual mode) into typed_.
bool Console::read_typed() {
  wchar_t characters[1024];
  DWORD n = 0;
  if (!ReadConsoleW(input_window_, characters + 1, 1023, &n, nullptr) || n == 0) return false;
  // A surrogate pair may be split between two reads.
  wchar_t* first = characters + 1;
  if (typed_half_ != 0) {
    *--first = typed_half_;
    ++n;
    typed_half_ = 0;
  }
  if (const wchar_t last = first[n - 1]; last >= 0xD800 && last <= 0xDBFF) {
    typed_half_ = last;
    --n;
  }
  typed_ = to_utf8(std::wstring_view(first, n));
  typed_at_ = 0;
  return true;
}
#endif

int Console::next_byte() {
#ifdef _WIN32
  if (input_window_ != nullptr) {
    while (typed_at_ == typed_.size()) {
      if (!read_typed()) return EOF;
    }
    return static_cast<unsigned char>(typed_[typed_at_++]);
  }
#endif
  return std::getc(in_);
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

std::string Console::read_line() {
  std::string line;
  for (int c = read_byte(); c != kEnd && c != '\n'; c = read_byte()) {
    line.push_back(static_cast<char>(c));
  }
#ifdef _WIN32
  if (input_window_ == nullptr) {
    if (is_utf8(line)) {
      reply_code_page_ = CP_UTF8;
    } else {
      const UINT console = GetConsoleCP();
      reply_code_page_ = console != 0 && console != CP_UTF8 ? console : GetOEMCP();
      line = utf8_from_code_page(line, reply_code_page_);
    }
  }
#endif
  return line;
}

int Console::read_char() { return read_byte(); }

}  // namespace textio
