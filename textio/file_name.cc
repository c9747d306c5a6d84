#include "textio/file_name.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace textio {

namespace {

// The length of the well-formed UTF-8 character at `at`, and its code point
// in `code_point`; 0 where the bytes there are no such character.
std::size_t utf8_character(std::string_view bytes, std::size_t at, unsigned& code_point) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  unsigned min = 0;  // the lowest code point that needs this length
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code_point = code_point << 6 | (next & 0x3F);
  }
  if (code_point < min || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return length;
}

// A control character, C0 or C1, or DEL: a terminal may act on it.
bool is_control(unsigned code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  unsigned code_point = 0;
  for (std::size_t i = 0, length = 0; i < bytes.size(); i += length) {
    length = utf8_character(bytes, i, code_point);
    if (length == 0) return false;
  }
  return true;
}

namespace {

// A name that would read as more than a name in "PROGRAM: NAME: REASON": a
// space at either end, or a colon (on Windows, but that of a drive).
bool reads_as_more(std::string_view name) {
  if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) return true;
#ifdef _WIN32
  const bool drive = name.size() >= 3 && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') &&
                     name[1] == ':' && (name[2] == '\\' || name[2] == '/');
  if (drive) name.remove_prefix(2);
#endif
  return name.find(':') != std::string_view::npos;
}

}  // namespace

Bytes shown_name(std::string_view name) {
  if (name.size() > kLongestShownName) {
    // A reply of a hundred megabytes is no name to read whole: its start,
    // not cut inside a character, and its length.
    std::size_t cut = kLongestShownName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    Bytes shown = shown_name(name.substr(0, cut));
    shown.append("... (cut short: ");
    append_decimal(shown, name.size());
    shown.append(" bytes in all)");
    return shown;
  }
  bool plain = !reads_as_more(name);
  unsigned code_point = 0;
  for (std::size_t i = 0, length = 0; plain && i < name.size(); i += length) {
    length = utf8_character(name, i, code_point);
    plain = length != 0 && !is_control(code_point);
  }
  if (plain) return Bytes(name);
  Bytes shown("'");
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = utf8_character(name, i, code_point);
    if (length != 0 && !is_control(code_point)) {
      if (name[i] == '\\' || name[i] == '\'') shown.push_back('\\');
      shown.append(name.substr(i, length));
      i += length;
      continue;
    }
    // Each byte of a control character or of what is no UTF-8, in octal.
    const auto byte = static_cast<unsigned char>(name[i++]);
    shown.push_back('\\');
    shown.push_back(static_cast<char>('0' + (byte >> 6)));
    shown.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
    shown.push_back(static_cast<char>('0' + (byte & 7)));
  }
  shown.push_back('\'');
  return shown;
}

// A system call would end the name at the NUL and so open a different file.
bool is_file_name(const Bytes& name) { return name.view().find('\0') == std::string_view::npos; }

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, in any case.
bool is_device_name(std::string_view stem) {
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (same_letters(stem, device)) return true;
  }
  // One digit from 1 to 9 is required, so COM0 and COM10 are ordinary names.
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  return same_letters(stem.substr(0, 3), "COM") || same_letters(stem.substr(0, 3), "LPT");
}

}  // namespace

// Gives the reason to refuse a name, or an empty view when there is none. For C:\boards\nul .brd,
// the drive and folder go first, the stem is "nul ", and without its space it matches NUL. The
// views returned point to literals, so they outlive the call.
std::string_view windows_name_refusal(std::string_view name) {
  // The drive is removed first so that its colon is not taken for the one that names a stream.
  const bool drive = name.size() >= 2 && name[1] == ':' && upper(name[0]) >= 'A' && upper(name[0]) <= 'Z';
  if (drive) name.remove_prefix(2);
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.find(':') != std::string_view::npos)
    return "a ':' in the name would write a hidden stream on Windows";
  // Windows takes the part before the first '.', without the spaces that end it.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  if (is_device_name(stem)) return "the name of a device on Windows";
  return {};
}

#ifdef _WIN32

namespace {

// The first call only measures and the second fills. Empty input returns early because the Windows
// function treats a length of 0 as an error.
std::wstring decode(std::string_view bytes, unsigned code_page) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), n);
  return wide;
}

std::string encode(std::wstring_view wide, unsigned code_page) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), size, bytes.data(), n, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::wstring to_utf16(std::string_view utf8) { return decode(utf8, CP_UTF8); }
std::string to_utf8(std::wstring_view utf16) { return encode(utf16, CP_UTF8); }

// Goes by way of UTF-16, since Windows converts a code page only to and from that.
std::string utf8_from_code_page(std::string_view bytes, unsigned code_page) {
  return to_utf8(decode(bytes, code_page));
}

std::string code_page_from_utf8(std::string_view utf8, unsigned code_page) {
  return encode(to_utf16(utf8), code_page);
}

std::filesystem::path file_path(const Bytes& name) { return std::filesystem::path(to_utf16(name)); }

std::FILE* open_file(const Bytes& name, const char* mode) {
  if (!is_file_name(name)) return nullptr;
  // The wide form is needed because plain fopen would not, by default, read the name as UTF-8.
  return _wfopen(to_utf16(name).c_str(), to_utf16(mode).c_str());
}

#else

std::FILE* open_file(const Bytes& name, const char* mode) {
  if (!is_file_name(name)) return nullptr;
  return std::fopen(name.c_str(), mode);
}

#endif

}  // namespace textio
