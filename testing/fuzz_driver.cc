// Runs a fuzz target without libFuzzer, where there is none (a cross build
// run under qemu) and beside it in every test build: over each input file
// given (the seeds in fuzz/), and over a few thousand random inputs, the same
// on every run, drawn from bytes that the filters look at. A failed check in
// the target aborts, as under libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "testing/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path given = argv[i];
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(given)) {
      for (const auto& entry : std::filesystem::directory_iterator(given)) files.push_back(entry.path());
    } else {
      files.push_back(given);
    }
    for (const auto& file : files) {
      run(textio::file_bytes(file));
      ++inputs;
    }
  }
  // The first bytes of an input choose the target's settings (a piece size,
  // a count, a kernel); the rest is plain text with the bytes that the
  // filters look at strewn in it, densely or sparsely, so that both the
  // character-by-character rules and the word-at-a-time fast paths are taken.
  constexpr std::string_view kLookedAt = "T01 ^NT1 /-VCGND";
  constexpr std::string_view kRare = "\r\n\x1A";  // a lone CR or LF, the end of the text
  constexpr std::string_view kPlain = "abcxyz 0123456789.";
  std::mt19937 random(20261221);
  for (int round = 0; round < 3000; ++round) {
    // The targets take a piece size from their first or second byte, modulo
    // 41: half the time, 0, the whole text at once, where the fast paths
    // take whole words.
    std::string bytes;
    for (int setting = 0; setting < 2; ++setting) {
      bytes += static_cast<char>(random() % 2 == 0 ? 41 * (random() % 7) : random());
    }
    const std::size_t size = 1 + random() % 3000;
    const unsigned looked_at = 1 + random() % 40;  // in 100 characters
    while (bytes.size() < size) {
      const unsigned draw = random() % 1000;
      if (draw < 10 * looked_at) {
        bytes += kLookedAt[random() % kLookedAt.size()];
      } else if (draw < 10 * looked_at + 20) {
        bytes += "\r\n";
      } else if (draw < 10 * looked_at + 22) {
        bytes += kRare[random() % kRare.size()];
      } else {
        bytes += kPlain[random() % kPlain.size()];
      }
    }
    run(bytes);
    ++inputs;
  }
  std::printf("%zu inputs\n", inputs);
  return 0;
}
