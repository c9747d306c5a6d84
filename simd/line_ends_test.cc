#include "simd/line_ends.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "simd/text_mode.h"
#include "testing/kernels.h"
#include "testing/text_model.h"

namespace simd {
namespace {

TEST(LineEndsTest, WhatIsMarked) {
  struct Case {
    std::string bytes;
    std::string marks;  // byte by byte: "c" a lone CR, "l" a lone LF
  };
  const Case cases[] = {
      {"a\r\nb", "...."},                                         // CR LF is copied as it stands
      {"a\rb", ".c."},    {"a\nb", ".l."}, {"\r\r\n\n", "c..l"},  // a CR before a CR, an LF after an LF
      {"\n", "l"},                                                // an LF at the start follows nothing
      {"a\r", ".c"},                                              // a CR at the end is before nothing
  };
  for (const Case& c : cases) {
    std::string marks;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      const unsigned m =
          line_end_marks_of(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), i);
      marks += m == 1 ? 'c' : m == 2 ? 'l' : '.';
    }
    EXPECT_EQ(marks, c.marks) << testing::PrintToString(c.bytes);
  }
}

// The bytes that `bytes` are rewritten to, by the text mode itself: its text
// stored again, and the Ctrl-Z that ends it.
std::string rewritten_by_the_model(const std::string& bytes) {
  const bool ctrl_z = bytes.find(static_cast<char>(simd::kCtrlZ)) != std::string::npos;
  return textio::encoded_text(textio::decoded_text(bytes)) + (ctrl_z ? "\x1A" : "");
}

// Whether the text of `bytes` has a lone CR before its last byte.
bool lone_cr_in(const std::string& bytes) {
  const std::size_t n = std::min(bytes.find(static_cast<char>(simd::kCtrlZ)), bytes.size() - 1) + 1;
  for (std::size_t i = 0; i + 1 < n && i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && bytes[i + 1] != '\n') return true;
  }
  return false;
}

// The rewrite of `bytes` by `kernel`, and whether it said it dropped a lone CR.
std::pair<std::string, bool> rewritten(const std::string& bytes, RewriteLineEnds kernel) {
  std::vector<unsigned char> out(2 * bytes.size() + kLineEndStores);
  bool lone_cr = false;
  const unsigned char* const end = rewrite_line_ends(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                     bytes.size(), out.data(), kernel, lone_cr);
  return {std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(end - out.data())),
          lone_cr};
}

TEST(LineEndsTest, RewriteReadsAsTheText) {
  // Random bytes, dense and sparse in line ends, and mostly lone CRs (a
  // word may keep fewer than half its bytes), of every length over a few
  // words, and boards of many words.
  std::mt19937 random(20261221);
  std::vector<std::string> texts = {"", "\r", "\n", "\r\n", "\n\r", "a\x1A\n\r", "\r\r\n\n"};
  struct Mix {
    std::string_view line_ends;
    unsigned one_in;  // of the bytes are one of them
  };
  constexpr std::string_view kLineEnds = "\r\n\r\n\r\n\x1A";
  for (const Mix mix : {Mix{kLineEnds, 2}, Mix{kLineEnds, 40}, Mix{"\r\r\r\r\r\r\n", 1}}) {
    for (std::size_t size = 0; size < 300; ++size) {
      for (int round = 0; round < 20; ++round) {
        std::string bytes(size, 'a');
        for (char& c : bytes) {
          if (random() % mix.one_in == 0) c = mix.line_ends[random() % mix.line_ends.size()];
        }
        texts.push_back(bytes);
      }
    }
  }
  for (const char* line_end : {"\n", "\r", "\r\n", "\n\r"}) {
    std::string board;
    while (board.size() < std::size_t{3} * 64 * 1024) board += std::string("T0 1 2 3") + line_end;
    texts.push_back(board);
  }
  for (const Implementation* implementation : textio::runnable_implementations()) {
    for (const std::string& bytes : texts) {
      const auto [text, lone_cr] = rewritten(bytes, implementation->rewrite_line_ends);
      ASSERT_EQ(text, rewritten_by_the_model(bytes))
          << implementation->name << ": " << testing::PrintToString(bytes.substr(0, 300));
      ASSERT_EQ(lone_cr, !bytes.empty() && lone_cr_in(bytes))
          << implementation->name << ": " << testing::PrintToString(bytes.substr(0, 300));
    }
  }
}

TEST(LineEndsTest, ABlockThatStartsWithALoneLineEnd) {
  const struct {
    std::string bytes;
    bool lone;
  } cases[] = {
      {"PART x\r\nT1 2\n", false},  // as the first line ends, so the rest most likely
      {"PART x\nT1 2\r\n", true},
      {"PART x\rT1 2\r\n", true},
      {"\nPART x\r\n", false},  // the LF of a CR LF that the block before began
      {"\n\n", true},
      {"", false},
      {std::string(300, 'x') + "\n", false},  // none in the first bytes
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(starts_with_a_lone_line_end({bytes, c.bytes.size()}), c.lone)
        << testing::PrintToString(c.bytes);
  }
}
}  // namespace
}  // namespace simd
