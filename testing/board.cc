/*
 * Builds a synthetic board text line by line until it reaches the asked size, then adds the end
 * marker. One generator with a fixed seed is passed by reference through the helpers, so adding,
 * removing or reordering a draw changes the text after it.
 */
#include "testing/board.h"

#include <random>

namespace bench {

namespace {

// A number from the seeded generator, below `bound`.
std::uint32_t pick(std::mt19937& random, std::uint32_t bound) { return random() % bound; }

std::string number(std::mt19937& random, std::uint32_t bound) { return std::to_string(pick(random, bound)); }

std::string t_record(std::mt19937& random) {
  std::string line = pick(random, 2) == 0 ? "T0 " : "T1 ";
  for (int field = 0; field < 6; ++field) line += number(random, 100000) + " ";
  return line + "X" + number(random, 100) + " Y" + number(random, 100);
}

std::string net_line(std::mt19937& random) {
  static const char* const kNets[] = {"N-CLK", "/RESET", "VCC", "GND", "N-DATA", "/A", "/3V3", "SIG"};
  std::string line = "NET";
  // The 8 is the length of kNets and must change with it; the number joins the name without a
  // space, as in "VCC12".
  for (int i = 0; i < 4; ++i) line += std::string(" ") + kNets[pick(random, 8)] + number(random, 64);
  return line;
}

std::string part_line(std::mt19937& random) {
  return "PART U" + number(random, 1000) + " SOIC" + number(random, 64) + " " + number(random, 100000) + "." +
         number(random, 100) + " " + number(random, 100000) + "." + number(random, 100) + " R" +
         number(random, 4);
}

}  // namespace

std::string board_text(std::uint64_t size, BoardKind kind) {
  // Both kCrLf and kTDense fall through to CR LF.
  const char* const line_end = kind == BoardKind::kLf ? "\n" : kind == BoardKind::kCr ? "\r" : "\r\n";
  std::mt19937 random(20261220);
  std::string text;
  // The size is tested before a line is added, so the last one may run past it; size 0 gives the
  // marker line alone.
  while (text.size() < size) {
    if (kind == BoardKind::kTDense) {
      text += t_record(random) + " " + t_record(random) + " " + t_record(random);
    } else {
      switch (pick(random, 3)) {
        case 0:
          text += t_record(random);
          break;
        case 1:
          text += net_line(random);
          break;
        default:
          text += part_line(random);
          break;
      }
    }
    text += line_end;
  }
  return text + "^" + line_end;
}

}  // namespace bench
