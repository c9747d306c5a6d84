// Test support: the text-mode rules written plainly over whole strings, for
// tests and fuzz targets to compare the streams with.
#pragma once

#include <string>
#include <string_view>

#include "simd/text_mode.h"

namespace textio {

// The text of a file: every CR dropped, the end at the first Ctrl-Z.
inline std::string decoded_text(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) == simd::kCtrlZ) break;
    if (static_cast<unsigned char>(c) != simd::kCarriageReturn) text.push_back(c);
  }
  return text;
}

// The bytes of a text: each LF stored as CR LF.
inline std::string encoded_text(std::string_view text) {
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') bytes.push_back(static_cast<char>(simd::kCarriageReturn));
    bytes.push_back(c);
  }
  return bytes;
}

}  // namespace textio
