// The floor of the benchmark: copies a file to another in blocks of the
// programs' size, through a buffer of its own as they do (read, memcpy,
// write), and does nothing else. What brdpatch and brdclone cost above it is
// the cost of their rules.
//
//   floor SOURCE DEST
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "textio/block.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor SOURCE DEST\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) {
    std::perror("floor");
    return 1;
  }
  const auto read_buffer = std::make_unique<unsigned char[]>(textio::kBlockSize);
  const auto write_buffer = std::make_unique<unsigned char[]>(textio::kBlockSize);
  for (;;) {
    const ssize_t n = read(in, read_buffer.get(), textio::kBlockSize);
    if (n < 0) {
      std::perror("floor");
      return 1;
    }
    if (n == 0) break;
    std::memcpy(write_buffer.get(), read_buffer.get(), static_cast<std::size_t>(n));
    if (write(out, write_buffer.get(), static_cast<std::size_t>(n)) != n) {
      std::perror("floor");
      return 1;
    }
  }
  return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
