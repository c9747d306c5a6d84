// A board-like text for the benchmarks, the same bytes on every run: CR LF
// lines, a third of them T records, the rest net names (N-, slash names,
// VCC, GND) and ordinary part lines, ended by the end marker "^".
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The board text of `size` bytes or a line more, its end marker line after.
std::string board_text(std::uint64_t size);

}  // namespace bench
