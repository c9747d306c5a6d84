#include "textio/reason.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

#include "textio/file_name.h"
#else
#include <cerrno>
#include <cstring>
#endif

namespace textio {

namespace {

// The words for a failure of the program's own, where no call failed.
Bytes words_of_text(const Reason& reason) {
  return Bytes(reason.text.empty() ? std::string_view("unknown error") : reason.text);
}

}  // namespace

#ifdef _WIN32

SystemError last_stdio_error() { return _doserrno != 0 ? _doserrno : GetLastError(); }

SystemError last_system_error() { return GetLastError(); }

namespace {

// The system's words for the failure itself.
Bytes words_of_code(const Reason& reason) {
  if (reason.code == 0) return words_of_text(reason);
  wchar_t text[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, reason.code,
                           0, text, sizeof text / sizeof text[0], nullptr);
  // A system message is a sentence with a line break after it.
  while (n > 0 &&
         (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ' || text[n - 1] == L'.'))
    --n;
  if (n == 0) {
    Bytes words("error ");
    append_decimal(words, reason.code);
    return words;
  }
  return Bytes(to_utf8(std::wstring_view(text, n)));
}

}  // namespace

#else

SystemError last_stdio_error() { return errno; }

SystemError last_system_error() { return errno; }

namespace {

// The system's words for the failure itself.
Bytes words_of_code(const Reason& reason) {
  if (reason.code == 0) return words_of_text(reason);
  return Bytes(std::strerror(reason.code));
}

}  // namespace

#endif

Bytes words_of(const Reason& reason) {
  if (reason.about.empty()) return words_of_code(reason);
  Bytes words(reason.about);
  words.append(": ");
  words.append(words_of_code(reason));
  return words;
}

}  // namespace textio
