// File names as the programs hold them. On POSIX systems a name is bytes,
// passed to the system as it was typed. On Windows a name is held as UTF-8
// and every file operation takes it in UTF-16, so that a name in any
// language opens the file it names.
#pragma once

#include <cstdio>
#include <string_view>
#ifdef _WIN32
#include <filesystem>
#include <string>
#endif

#include "textio/bytes.h"

namespace textio {

// True when `bytes` is well-formed UTF-8: no stray continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool is_utf8(std::string_view bytes);

// `name` as a message shows it on a terminal: as it is when it is UTF-8 with
// no control character, no space at either end and no colon (on Windows,
// but that of a drive); otherwise between single quotes, each byte of a
// control character or of what is no UTF-8 written as a backslash and three
// octal digits, and a backslash or a quote after a backslash. A name from a
// file of replies can then neither move the cursor, hide text nor pass for
// a reason, and the bytes it holds can still be told. A name longer than
// kLongestShownName bytes is shown cut, with its length.
inline constexpr std::size_t kLongestShownName = 1024;
Bytes shown_name(std::string_view name);

// True when `name` can name a file: it holds no NUL byte.
bool is_file_name(const Bytes& name);
// Why a name that is_file_name() refuses names no file.
inline constexpr std::string_view kNulInName = "a file name cannot hold a NUL byte";

// Why Windows would not make a plain file of the output name `name`, or empty
// when it would. A ':' in the last part of the name (a drive letter at the
// start aside) names a hidden stream of another file on NTFS, and a last part
// such as CON, NUL or COM1, with or without an extension, names a device.
std::string_view windows_name_refusal(std::string_view name);

// Opens the file `name` with the C library's `mode` ("rb", ...).
std::FILE* open_file(const Bytes& name, const char* mode);

#ifdef _WIN32
// The name as std::filesystem takes it.
std::filesystem::path file_path(const Bytes& name);
std::wstring to_utf16(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);
// `bytes` in the Windows code page `code_page`, as UTF-8, and back.
std::string utf8_from_code_page(std::string_view bytes, unsigned code_page);
std::string code_page_from_utf8(std::string_view utf8, unsigned code_page);
#endif

}  // namespace textio
