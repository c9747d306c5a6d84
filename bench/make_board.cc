// Writes a board-like text file of about the given size, the same bytes on
// every run: CR LF lines, a third of them T records, the rest net names
// (N-, slash names, VCC, GND) and ordinary part lines, ended by the end
// marker "^".
//
//   make_board SIZE_IN_MIB FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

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
  for (int i = 0; i < 4; ++i) line += std::string(" ") + kNets[pick(random, 8)] + number(random, 64);
  return line;
}

std::string part_line(std::mt19937& random) {
  return "PART U" + number(random, 1000) + " SOIC" + number(random, 64) + " " + number(random, 100000) + "." +
         number(random, 100) + " " + number(random, 100000) + "." + number(random, 100) + " R" +
         number(random, 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_board SIZE_IN_MIB FILE\n");
    return 2;
  }
  const std::uint64_t size = std::strtoull(argv[1], nullptr, 10) << 20;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::mt19937 random(20261220);
  std::uint64_t written = 0;
  while (written < size) {
    std::string line;
    switch (pick(random, 3)) {
      case 0:
        line = t_record(random);
        break;
      case 1:
        line = net_line(random);
        break;
      default:
        line = part_line(random);
        break;
    }
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) return 1;
    written += line.size();
  }
  if (std::fputs("^\r\n", out) == EOF || std::fclose(out) != 0) return 1;
  return 0;
}
