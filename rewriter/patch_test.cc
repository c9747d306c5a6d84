#include "rewriter/patch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rewriter/record_index.h"
#include "testing/kernels.h"
#include "textio/block.h"

namespace brdpatch {
namespace {

struct Patched {
  std::string text;  // the bytes written
  bool marker_met;
};

// The board patched by `patcher(fs, fd)`, or with the kernels of `implementation`.
template <typename Patcher>
Patched patch_with(Patcher patcher, const std::string& source, std::size_t chunk) {
  textio::SourceStream fs(std::string_view{source}, chunk);
  textio::Bytes sink;
  textio::DestStream fd(&sink);
  const bool marker_met = patcher(fs, fd);
  fd.close();
  return {std::string(sink.view()), marker_met};
}

Patched patch_with(const simd::Implementation& implementation, const std::string& source, std::size_t chunk) {
  return patch_with([&implementation](textio::SourceStream& fs,
                                      textio::DestStream& fd) { return patch_board(fs, fd, implementation); },
                    source, chunk);
}

// The board patched by the fast path, which must write what the character-by-character filter
// alone write, whether the source comes in one block or in small ones, with each implementation of the
// kernels.
Patched patch(const std::string& source) {
  Patched fast = patch_with(simd::implementation(), source, 0);
  for (const simd::Implementation* implementation : textio::runnable_implementations()) {
    for (const std::size_t chunk : {0, 1, 5, 17}) {
      const Patched pieces = patch_with(*implementation, source, chunk);
      EXPECT_EQ(pieces.text, fast.text)
          << implementation->name << ", in pieces of " << chunk << ": " << source;
      EXPECT_EQ(pieces.marker_met, fast.marker_met);
    }
  }
  const Patched plain = patch_with(&patch_board_plain, source, 0);
  EXPECT_EQ(plain.text, fast.text) << "by the plain filter: " << source;
  EXPECT_EQ(plain.marker_met, fast.marker_met);
  return fast;
}

struct Case {
  const char* source;
  const char* output;
};

// A line before a short board, and bytes after its end marker, which are
// never written: the fast path then takes the board from the block (a text's
// first character is read by the rules), and each record in it is all in
// one word of marks, which it takes in one look.
const std::string kLineBefore = "BOARD\r\n";
const std::string kAfterTheMarker(80, 'z');

// The board of `c`, and the same between that line and those bytes, patched.
void expect_patched(const Case& c) {
  EXPECT_EQ(patch(c.source).text, c.output) << "source: " << c.source;
  EXPECT_EQ(patch(kLineBefore + c.source + kAfterTheMarker).text, kLineBefore + c.output)
      << "source: " << c.source;
}

TEST(PatchBoardTest, RewritesTRecords) {
  const Case cases[] = {
      {"T1 10 20 30 40 50 60 X1^", "T1 10 20 400 400 50 100 X1^"},
      {"T0 11 22 33 44 55 66 77^", "T0 11 22 400 400 55 100 77^"},
      // The lead is any one character; the runs are counted after it.
      {"T1x11 22 33 44 55 66 ^", "T1x11 22 400 400 55 100 ^"},
      {"T0  22 33 44 55 66 ^", "T0  22 400 400 55 100 ^"},
      // A CR LF as the lead: its CR is dropped and its LF the lead.
      {"T1\r\n11 22 33 44 55 66 ^", "T1\r\n11 22 400 400 55 100 ^"},
      {"T1\r\n 22 33 44 55 66 ^", "T1\r\n 22 400 400 55 100 ^"},
      {"T1 a  b c d e f^", "T1 a  400 400 d 100 f^"},  // run 2 is empty
      // Dropped runs of any length, and the rest of the line is left alone.
      {"T1 1 2 333333 4 5 666666 rest of line\n^", "T1 1 2 400 400 5 100 rest of line\r\n^"},
      // A "T" as the lead or inside a run starts no record.
      {"T1T11 22 33 44 55 66 ^", "T1T11 22 400 400 55 100 ^"},
      {"T1 T0 T1 33 44 55 66 ^", "T1 T0 T1 400 400 55 100 ^"},
      // Back-to-back records are both rewritten.
      {"T0 11 22 33 44 55 66 T1 12 23 34 45 56 67 ^", "T0 11 22 400 400 55 100 T1 12 23 400 400 56 100 ^"},
      // A line break is an ordinary character of a run.
      {"T1 11\n22 33 44 55 66 ^", "T1 11\r\n22 33 400 400 66 100 "},
      {"T1\t1\t2 3 4 5 6 7 8 ^", "T1\t1\t2 3 400 400 6 100 8 ^"},
  };
  for (const Case& c : cases) {
    expect_patched(c);
  }
}

TEST(PatchBoardTest, OnlyClassZeroOrOneStartsARecord) {
  const Case cases[] = {
      {"T2 11 22 33 44 55 66 ^", "T2 11 22 33 44 55 66 ^"},
      {"T2^", "T2^"},  // the scan takes over after the class and copies the marker
      {"TT1 11 22 33 44 55 66 ^", "TT1 11 22 33 44 55 66 ^"},  // the second T was the class
      {"t0 11 22 33 44 55 66 ^", "t0 11 22 33 44 55 66 ^"},    // lower case is ordinary
      {"T 1 11 22 33 44 55 66 ^", "T 1 11 22 33 44 55 66 ^"},
  };
  for (const Case& c : cases) {
    expect_patched(c);
  }
}

TEST(PatchBoardTest, EndMarker) {
  const Case cases[] = {
      {"abc^xyz", "abc^"},
      {"^", "^"},
      {"^T1 11 22 33 44 55 66 ", "^"},
      {"a\nb\n^\n", "a\r\nb\r\n^"},
      // Inside a record the marker ends it and is not copied; the replacement
      // of a run the marker falls in is already written.
      {"xT^", "xT"},
      {"T^", "T"},
      {"T1^", "T1"},
      {"T1 ^", "T1 "},
      {"T1 11^", "T1 11"},
      {"T1 11 22^", "T1 11 22"},
      {"T1 11 22 ^", "T1 11 22 400 "},
      {"T1 11 22 33^", "T1 11 22 400 "},
      {"T1 11 22 33 44^", "T1 11 22 400 400 "},
      {"T1 11 22 33 44 55^", "T1 11 22 400 400 55"},
      {"T1 11 22 33 44 55 66^", "T1 11 22 400 400 55 100 "},
      {"T1 11 22 33 44 55 66 ^", "T1 11 22 400 400 55 100 ^"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(patch(c.source).marker_met) << "source: " << c.source;
    expect_patched(c);
  }
}

TEST(PatchBoardTest, SourceEndingBeforeTheMarker) {
  // Every field of a record, and the plain scan: what was read is written as
  // with the marker, and the missing marker is reported.
  const Case cases[] = {
      {"", ""},
      {"abc\n", "abc\r\n"},
      {"T", "T"},
      {"T1", "T1"},
      {"T1 11 22", "T1 11 22"},
      {"T1 11 22 33", "T1 11 22 400 "},
      {"T1 11 22 33 44 55", "T1 11 22 400 400 55"},
      {"T1 11 22 33 44 55 66", "T1 11 22 400 400 55 100 "},
      {"T1 11 22 33 44 55 66 77", "T1 11 22 400 400 55 100 77"},
      {"ab\x1A^", "ab"},  // Ctrl-Z is the end of the text
      {"T1 11\x1A 22 33 44 55 66 ^", "T1 11"},
  };
  for (const Case& c : cases) {
    const Patched result = patch(c.source);
    EXPECT_EQ(result.text, c.output) << "source: " << c.source;
    EXPECT_FALSE(result.marker_met) << "source: " << c.source;
  }
}

TEST(PatchBoardTest, CrLfSourceComesOutByteForByte) {
  const std::string source = "BOARD demo\r\nT1 10 20 30 40 50 60 X1\r\nline without T\r\n^";
  EXPECT_EQ(patch(source).text, "BOARD demo\r\nT1 10 20 400 400 50 100 X1\r\nline without T\r\n^");
  const std::string plain = "header\r\nN-1 VCC GND /x\r\n^";
  EXPECT_EQ(patch(plain).text, plain);
}

TEST(PatchBoardTest, LoneLineEndsAreTakenAsTheTextModeTakesThem) {
  // A CR is dropped and an LF written as CR LF wherever they stand, also
  // between a "T" and its class and inside a record.
  const Case cases[] = {
      {"a\rb\nc\r\n^", "ab\r\nc\r\n^"},
      {"\n\n\r\r\n\r^", "\r\n\r\n\r\n^"},
      {"x\rT1 1 2 3 4 5 6 \n^", "xT1 1 2 400 400 5 100 \r\n^"},
      {"T\r1 1 2 3 4 5 6 ^", "T1 1 2 400 400 5 100 ^"},
      {"T1\r 1 2 3 4 5 6 ^", "T1 1 2 400 400 5 100 ^"},
      {"T1 1\r2 3 4 5 6 7 ^", "T1 12 3 400 400 6 100 ^"},
      {"T1 1 2 3\r3 4 5 6\n6 \n^", "T1 1 2 400 400 5 100 \r\n^"},
  };
  for (const Case& c : cases) {
    expect_patched(c);
  }
}

TEST(PatchBoardTest, EveryByteValueOutsideARecordIsCopied) {
  std::string source;
  std::string expected;
  for (int b = 0; b < 256; ++b) {
    if (b == '^' || b == 'T' || b == 0x0D || b == 0x1A) continue;
    source.push_back(static_cast<char>(b));
    if (b == '\n') expected.push_back('\r');
    expected.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(patch(source + "^").text, expected + "^");
}

TEST(PatchBoardTest, LongBoardAcrossTheMarkedParts) {
  // Records, CR LF and lone line ends of every length around the parts in
  // which the fast path marks a block, so that records and line ends fall
  // across their edges at many offsets; compared with the plain filter in patch().
  std::string source;
  std::string expected;
  for (std::size_t line = 0; source.size() < std::size_t{3} * 64 * 1024; ++line) {
    const std::string pad(line % 23, 'x');
    const char* end = line % 7 == 0 ? "\n" : "\r\n";
    for (const std::string& part : {std::string("T1 "), pad, std::string(" 2 3 4 5 6 X"), std::string(end),
                                    std::string("N-"), pad, std::string(end)}) {
      source += part;
    }
    for (const std::string& part :
         {std::string("T1 "), pad, std::string(" 2 400 400 5 100 X\r\nN-"), pad, std::string("\r\n")}) {
      expected += part;
    }
  }
  EXPECT_EQ(patch(source + "^").text, expected + "^");
}

TEST(PatchBoardTest, BoardsThatTheFuzzerFoundFaultsIn) {
  // Each board patched by the fast path, in pieces and by the plain filter (patch()
  // compares them), and marked alike by every kernel.
  const std::string late(textio::kBlockSize - 40, 'x');
  const std::string long_run(600000, 'y');
  const Case cases[] = {
      {"T^a", "T"},
      {"T1\n1 2 3 4 5 6 ^", "T1\r\n1 2 400 400 5 100 ^"},  // the lead is a line feed
      {"T1^1 2 3 4 5 6 ", "T1"},                           // the marker as the lead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(patch(c.source).text, c.output) << "source: " << c.source;
    textio::expect_kernels_mark_alike(&simd::Implementation::mark_records,
                                      simd::mark_bytes<simd::record_marks_of>, kRecordLookAround, c.source);
  }
  struct Long {
    std::string what, source, output;
  };
  const Long boards[] = {
      {"run 5 of 33 bytes", "T1 1 2 3 4 " + std::string(32, 'x') + " 6 ^",
       "T1 1 2 400 400 " + std::string(32, 'x') + " 100 ^"},
      {"a part of 65 bytes", std::string(64, 'x') + "^", std::string(64, 'x') + "^"},
      {"a record of 600,000 bytes late in a block", late + "T1 1 2 3 4 " + long_run + " 6 7^",
       late + "T1 1 2 400 400 " + long_run + " 100 7^"},
  };
  for (const Long& b : boards) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(patch(b.source).text, b.output);
    for (const simd::Implementation* implementation : textio::runnable_implementations()) {
      EXPECT_EQ(patch_with(*implementation, b.source, textio::kBlockSize).text, b.output)
          << implementation->name;
    }
    textio::expect_kernels_mark_alike(&simd::Implementation::mark_records,
                                      simd::mark_bytes<simd::record_marks_of>, kRecordLookAround, b.source);
  }
}

}  // namespace
}  // namespace brdpatch
