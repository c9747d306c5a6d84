// Writes the benchmarks' board text (bench/board.h) of about the given size.
//
//   make_board SIZE_IN_MIB FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/board.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_board SIZE_IN_MIB FILE\n");
    return 2;
  }
  const std::string text = bench::board_text(std::strtoull(argv[1], nullptr, 10) << 20);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
