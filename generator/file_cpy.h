#pragma once

#include <string_view>

#include "textio/bytes.h"

namespace brdclone {

// The name of copy `num` of the file `ptr_s`: the number is put before every
// "." of the name, a directory part included ('board.brd' and '3' give
// 'board3.brd'). A name without "." is its own copy name.
void file_cpy(std::string_view ptr_s, textio::Bytes& ptr_d, char num);

}  // namespace brdclone
