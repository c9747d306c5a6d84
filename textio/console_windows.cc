// The console on Windows: a console window is read and written as UTF-16
// characters, a pipe or a file as UTF-8 or in the console's code page; a
// window of the program's own stays open at the end until Enter.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "textio/console.h"
#include "textio/file_name.h"

namespace textio {

Console::Console(std::string_view program) : Console(program, stdin, stdout, stderr) {
  // The conversion of line ends is done here, the same on every platform.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (GetConsoleMode(input, &mode)) input_window_ = input;
  if (GetConsoleMode(output, &mode)) output_window_ = output;
  if (GetConsoleMode(error, &mode)) error_window_ = error;
}

Console::~Console() {
  DWORD processes[2];
  const DWORD count = GetConsoleProcessList(processes, 2);
  if (!keeps_window_open(count, input_window_ != nullptr, output_window_ != nullptr)) return;
  // A window that waits says so, on a line of its own after the dialogue.
  write(at_line_start_ ? kPressEnter.substr(1) : kPressEnter);
  // Waits for an Enter typed from now on; closing the window ends the process.
  wchar_t typed[64];
  DWORD n = 0;
  while (ReadConsoleW(input_window_, typed, 64, &n, nullptr) && n > 0) {
    if (std::wstring_view(typed, n).find_first_of(L"\r\n") != std::wstring_view::npos) break;
  }
}

void Console::write(std::string_view text) {
  if (failed_) return;
  if (output_window_ != nullptr) {
    if (!text.empty()) at_line_start_ = text.back() == '\n';
    const std::wstring characters = to_utf16(text);
    DWORD written = 0;
    const auto size = static_cast<DWORD>(characters.size());
    if (size > 0 && !WriteConsoleW(output_window_, characters.data(), size, &written, nullptr)) {
      write_failed(GetLastError());
    } else if (written != size) {
      write_failed(ERROR_WRITE_FAULT);
    }
    return;
  }
  if (reply_code_page_ != CP_UTF8) {
    write_bytes(code_page_from_utf8(text, reply_code_page_));
    return;
  }
  write_bytes(text);
}

// A reason is written as the texts on standard output are: as characters to
// a console window, and otherwise in the encoding of the last reply, so that
// a script reads both streams in one encoding.
void Console::write_error(std::string_view line) {
  if (error_window_ != nullptr) {
    const std::wstring characters = to_utf16(line);
    DWORD written = 0;
    WriteConsoleW(error_window_, characters.data(), static_cast<DWORD>(characters.size()), &written, nullptr);
    return;
  }
  const std::string bytes =
      reply_code_page_ != CP_UTF8 ? code_page_from_utf8(line, reply_code_page_) : std::string(line);
  std::fwrite(bytes.data(), 1, bytes.size(), err_);
  std::fflush(err_);
}

bool Console::streams_meet() const {
  if (output_window_ != nullptr && error_window_ != nullptr) return true;
  // A file that both go to is one volume's one file, where the handles let
  // it be read (wine's do not); two pipes cannot be told apart.
  BY_HANDLE_FILE_INFORMATION out{};
  BY_HANDLE_FILE_INFORMATION err{};
  const auto handle = [](std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  };
  return GetFileInformationByHandle(handle(out_), &out) && GetFileInformationByHandle(handle(err_), &err) &&
         out.dwVolumeSerialNumber == err.dwVolumeSerialNumber && out.nFileIndexHigh == err.nFileIndexHigh &&
         out.nFileIndexLow == err.nFileIndexLow;
}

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

int Console::next_byte() {
  if (input_window_ != nullptr) {
    while (typed_at_ == typed_.size()) {
      if (!read_typed()) return EOF;
    }
    return static_cast<unsigned char>(typed_[typed_at_++]);
  }
  return std::getc(in_);
}

// A reply from a pipe or a file is UTF-8 when it is valid UTF-8, and
// otherwise in the console's input code page; texts then go out in the same.
void Console::take_reply(Bytes& line) {
  if (input_window_ != nullptr) return;
  if (is_utf8(line)) {
    reply_code_page_ = CP_UTF8;
    return;
  }
  const UINT console = GetConsoleCP();
  reply_code_page_ = console != 0 && console != CP_UTF8 ? console : GetOEMCP();
  line.assign(utf8_from_code_page(line, reply_code_page_));
}

}  // namespace textio
