// The durable floor of making copies: reads a file once, in blocks of the
// programs' size, writes each block to a new hidden file for every copy,
// then syncs and renames each hidden file over its copy and syncs the
// folder once. It is what a program must at least do to make the copies
// whole or not there and on disk at its end; with one copy, the floor of
// one output.
//
//   durable_floor [-s BYTES] SOURCE COPY...   (the copies in the current folder)
//
// With -s, each copy is BYTES long: a program's copy that is longer than
// its source (brdclone's, with the numbers put in) has all its bytes to
// write, and the floor writes as many, past the source's end in the same
// whole blocks.
//
// It loads the C library alone, as the programs do: loading the C++ runtime
// would cost a small board's run more than the copying.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/block.h"

namespace {

int fail(const char* what) {
  std::perror(what);
  return 1;
}

// The name of the hidden file of the copy `name`, made in `hidden` each time
// it is needed: a name kept for each copy would take a page of memory each.
const char* hidden_name(char (&hidden)[4096], const char* name) {
  std::snprintf(hidden, sizeof hidden, ".%s.floor", name);
  return hidden;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kMostCopies = 100;
  long long length = 0;  // of each copy, where longer than the source
  if (argc > 2 && std::strcmp(argv[1], "-s") == 0) {
    length = std::atoll(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 3 || argc - 2 > kMostCopies) {
    std::fprintf(stderr, "usage: durable_floor [-s BYTES] SOURCE COPY...\n");
    return 2;
  }
  const int copies = argc - 2;
  const int in = open(argv[1], O_RDONLY);
  if (in < 0) return fail(argv[1]);
  char hidden[4096];
  int out[kMostCopies];
  for (int i = 0; i < copies; ++i) {
    out[i] = open(hidden_name(hidden, argv[i + 2]), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out[i] < 0) return fail(hidden);
  }
  auto* const buffer = static_cast<unsigned char*>(std::calloc(1, textio::kBlockSize));
  if (buffer == nullptr) return fail("calloc");
  constexpr auto kBlock = static_cast<long long>(textio::kBlockSize);
  long long written = 0;
  for (;;) {
    ssize_t n = read(in, buffer, textio::kBlockSize);
    if (n < 0) return fail(argv[1]);
    // Past the source's end, the blocks go on up to the copy's length.
    if (n < kBlock && length - written > n) n = static_cast<ssize_t>(std::min(length - written, kBlock));
    if (n == 0) break;
    written += n;
    for (int i = 0; i < copies; ++i) {
      if (write(out[i], buffer, static_cast<std::size_t>(n)) != n)
        return fail(hidden_name(hidden, argv[i + 2]));
    }
  }
  for (int i = 0; i < copies; ++i) {
    hidden_name(hidden, argv[i + 2]);
    if (fsync(out[i]) != 0 || close(out[i]) != 0) return fail(hidden);
    if (rename(hidden, argv[i + 2]) != 0) return fail(argv[i + 2]);
  }
  const int folder = open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0 || fsync(folder) != 0 || close(folder) != 0) return fail(".");
  std::free(buffer);
  return close(in) == 0 ? 0 : fail(argv[1]);
}
