// Writes a benchmark board (testing/board.h) of about the given size: KIND is
// crlf (the default), lf, cr or t-dense.
//
//   make_board SIZE_IN_MIB FILE [KIND]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "testing/board.h"

int main(int argc, char** argv) {
  const std::string kind = argc == 4 ? argv[3] : "crlf";
  const bench::BoardKind kinds[] = {bench::BoardKind::kCrLf, bench::BoardKind::kLf, bench::BoardKind::kCr,
                                    bench::BoardKind::kTDense};
  const char* const names[] = {"crlf", "lf", "cr", "t-dense"};
  std::size_t k = 0;
  while (k < std::size(names) && kind != names[k]) ++k;
  if ((argc != 3 && argc != 4) || k == std::size(names)) {
    std::fprintf(stderr, "usage: make_board SIZE_IN_MIB FILE [crlf|lf|cr|t-dense]\n");
    return 2;
  }
  const std::string text = bench::board_text(std::strtoull(argv[1], nullptr, 10) << 20, kinds[k]);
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
