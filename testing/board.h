// Board-like texts for the benchmarks, the same bytes on every run: lines of
// which a third are T records, the rest net names (N-, slash names, VCC, GND)
// and ordinary part lines, ended by the end marker "^".
#pragma once

#include <cstdint>
#include <string>

namespace bench {

enum class BoardKind {
  kCrLf,    // CR LF line ends, as the programs write them
  kLf,      // LF line ends, as a board edited on Unix has them
  kCr,      // lone CRs
  kTDense,  // CR LF, every line three T records
};

// The board text of `size` bytes or a line more, its end marker line after.
std::string board_text(std::uint64_t size, BoardKind kind = BoardKind::kCrLf);

}  // namespace bench
