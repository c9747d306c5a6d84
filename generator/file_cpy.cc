/*
 * Builds a copy's name character by character, replacing whatever the destination held.
 */
#include "generator/file_cpy.h"

namespace brdclone {

void file_cpy(std::string_view ptr_s, textio::Bytes& ptr_d, char num) {
  ptr_d.clear();
  for (const char c : ptr_s) {
    if (c == '.') ptr_d.push_back(num);
    ptr_d.push_back(c);
  }
}

}  // namespace brdclone
