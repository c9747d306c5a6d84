// Every operation of every vector type that this processor runs, held to
// its byte-by-byte form: over all 256 byte values, each beside the values
// next to it and beside others, and each compare with the values next to
// the one it looks for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "simd/insert.h"
#include "simd/text_mode.h"
#include "testing/runnable.h"
#include "testing/vector_probe.h"

namespace simd {

// The probes of the vector types of this build, written by simd/CMakeLists.txt.
std::span<const VectorProbe* const> vector_probes();

namespace {

// Every byte value twice, in order and in a spread order, with a word of
// room on either side; the words to probe start at every offset of the
// first 64.
struct Bytes {
  Bytes() : text(kWordBytes, ' ') {
    for (unsigned i = 0; i < 256; ++i) text += static_cast<char>(i);
    for (unsigned i = 0; i < 256; ++i) text += static_cast<char>(i * 167 % 256);
    text += std::string(2 * kWordBytes, ' ');
  }
  const unsigned char* at(std::size_t i) const {
    return reinterpret_cast<const unsigned char*>(text.data()) + i;
  }
  // The starts of the words to probe, past the first word of room.
  std::vector<std::size_t> starts() const {
    std::vector<std::size_t> all;
    for (std::size_t i = kWordBytes; i + 2 * kWordBytes <= text.size(); i += 7) all.push_back(i);
    return all;
  }
  std::string text;
};

// The bits of `holds(byte, byte after)` over the word at `p`.
template <typename Holds>
std::uint64_t bits_of(const unsigned char* p, Holds holds) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kWordBytes; ++i) bits |= std::uint64_t{holds(p[i], p[i + 1])} << i;
  return bits;
}

std::vector<const VectorProbe*> runnable_probes() { return textio::runnable(vector_probes()); }

TEST(VectorTest, ComparesAndJoinsAreTheirBytewiseForms) {
  const Bytes bytes;
  ASSERT_FALSE(runnable_probes().empty());
  for (const VectorProbe* v : runnable_probes()) {
    SCOPED_TRACE(v->name);
    for (const std::size_t start : bytes.starts()) {
      const unsigned char* p = bytes.at(start);
      for (unsigned a = 0; a < 256; ++a) {
        const auto c = static_cast<unsigned char>(a);
        ASSERT_EQ(v->is(p, c), bits_of(p, [&](unsigned char x, unsigned char) { return x == c; })) << a;
        for (const unsigned d : {a - 1, a, a + 1}) {
          const auto b = static_cast<unsigned char>(d);
          const auto is_a = [&](unsigned char x) { return x == c; };
          const auto is_b = [&](unsigned char y) { return y == b; };
          ASSERT_EQ(v->either(p, c, b), bits_of(p, [&](auto x, auto y) { return is_a(x) || is_b(y); })) << a;
          ASSERT_EQ(v->both(p, c, b), bits_of(p, [&](auto x, auto y) { return is_a(x) && is_b(y); })) << a;
          ASSERT_EQ(v->but_not(p, c, b), bits_of(p, [&](auto x, auto y) { return is_a(x) && !is_b(y); }))
              << a;
        }
        for (const unsigned high : {a, a + 1, a + 9, 255U}) {
          if (high > 255) continue;
          const auto h = static_cast<unsigned char>(high);
          ASSERT_EQ(v->in_range(p, c, h), bits_of(p, [&](auto x, auto) { return x >= c && x <= h; }))
              << a << " to " << high;
        }
      }
      for (std::size_t set = 0; set < std::size(kProbedSets); ++set) {
        const std::string_view members = kProbedSets[set];
        ASSERT_EQ(
            v->any_of[set](p),
            bits_of(p, [&](unsigned char x,
                           auto) { return members.find(static_cast<char>(x)) != std::string_view::npos; }))
            << "set " << set;
      }
    }
  }
}

TEST(VectorTest, StoresAreTheirBytewiseForms) {
  // Words of every byte value with marks of every density: the lone CRs
  // left out and a CR put before each lone LF, and a byte put after each
  // marked one, as one byte at a time would.
  const Bytes bytes;
  std::mt19937_64 random(20270103);
  for (const VectorProbe* v : runnable_probes()) {
    SCOPED_TRACE(v->name);
    for (const std::size_t start : bytes.starts()) {
      const unsigned char* word = bytes.at(start);
      for (int round = 0; round < 8; ++round) {
        const std::uint64_t any = round == 0 ? 0 : round == 1 ? ~std::uint64_t{0} : random();
        const std::uint64_t marks = round < 4 ? any : any & random() & random();
        const std::uint64_t crs = marks & (round % 2 == 0 ? random() : ~std::uint64_t{0});
        const std::uint64_t lfs = marks & ~crs;
        std::string expected;
        std::string inserted;
        for (std::size_t i = 0; i < kWordBytes; ++i) {
          if ((lfs >> i & 1) != 0) expected += static_cast<char>(kCarriageReturn);
          if ((crs >> i & 1) == 0) expected += static_cast<char>(word[i]);
          inserted += static_cast<char>(word[i]);
          if ((marks >> i & 1) != 0) inserted += '#';
        }
        unsigned char out[3 * kWordBytes + kInsertStores];
        const auto written = [&](const unsigned char* end) {
          return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(end - out));
        };
        ASSERT_EQ(written(v->rewrite_word(word, crs, lfs, out)), expected)
            << "crs " << crs << ", lfs " << lfs;
        ASSERT_EQ(written(v->insert_after_marked(out, word, marks, '#')), inserted) << "marks " << marks;
      }
    }
  }
}

}  // namespace
}  // namespace simd
