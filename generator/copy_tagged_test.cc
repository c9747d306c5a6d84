#include "generator/copy_tagged.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "generator/tag_index.h"
#include "testing/kernels.h"

namespace brdclone {
namespace {

// One copy of `source` with the number `n`, starting from `flags`, by
// `copier(s_ptr, d_ptr, n, flags)`.
template <typename Copier>
std::string tagged_with(Copier copier, const std::string& source, std::size_t chunk, char n,
                        TagFlags& flags) {
  textio::SourceStream s_ptr(std::string_view{source}, chunk);
  textio::Bytes sink;
  textio::DestStream d_ptr(&sink);
  copier(s_ptr, d_ptr, n, flags);
  d_ptr.close();
  return std::string(sink.view());
}

// The fast path must write what the character-by-character filter writes
// and leave the same flags, whether the source comes in one block or in
// small ones, with each implementation of the kernels.
std::string tagged(const std::string& source, char n, TagFlags& flags) {
  const TagFlags before = flags;
  std::string plain = tagged_with(copy_tagged_plain, source, 0, n, flags);
  for (const simd::Implementation* implementation : textio::runnable_implementations()) {
    const auto copier = [implementation](textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char number,
                                         TagFlags& copy_flags) {
      copy_tagged(s_ptr, d_ptr, number, copy_flags, *implementation);
    };
    for (const std::size_t chunk : {0, 1, 5, 17}) {
      TagFlags kernel_flags = before;
      EXPECT_EQ(tagged_with(copier, source, chunk, n, kernel_flags), plain)
          << implementation->name << ", in pieces of " << chunk;
      EXPECT_EQ(kernel_flags, flags);
    }
  }
  return plain;
}

std::string tagged(const std::string& source, char n = '3') {
  TagFlags flags;
  return tagged(source, n, flags);
}

struct Case {
  std::string source;
  std::string copy;
};

TEST(CopyTaggedTest, Patterns) {
  const Case cases[] = {
      // N followed by a hyphen.
      {"N-12", "N-312"},
      {"AN-B", "AN-3B"},
      {"NN-", "NN-3"},
      {"N-N-", "N-3N-3"},
      {"N -", "N -"},
      // A slash followed by anything but a digit, "N" or "/".
      {"/A1", "/A31"},
      {"/ab", "/a3b"},
      {"/1", "/1"},
      {"/0", "/0"},  // both ends of the digits, and the characters just outside them
      {"/9", "/9"},
      {"/:", "/:3"},
      {"/.", "/.3"},
      {"//x", "//x3"},
      {"/-", "/-3"},
      {"/ ", "/ 3"},
      {"/N-1", "/N-31"},    // the N cancels the slash and starts "N-"
      {"/\nx", "/\r\n3x"},  // a line break after a slash is tagged too
      // VCC and GND.
      {"VCC", "VCC3"},
      {"GND", "GND3"},
      {"VCC GND", "VCC3 GND3"},
      {"VCCC", "VCC3C"},
      {"VVCC", "VVCC3"},
      {"VCVCC", "VCVCC3"},
      {"GGND", "GGND3"},
      {"GNGD", "GNGD3"},
      // A "G" or "V" leaves the other pattern's flags as they are.
      {"VCGC", "VCGC3"},
      {"GNVD", "GNVD3"},
      {"GN-", "GN-3"},
      // Near misses.
      {"VC C", "VC C"},
      {"GN D", "GN D"},
      {"V C C", "V C C"},
      {"NND", "NND"},
      {"VGC", "VGC"},
      {"vcc gnd n- ", "vcc gnd n- "},
      {"", ""},
      {"plain text, no patterns\n", "plain text, no patterns\r\n"},
      {"net N-CLK /RESET VCC GND\r\n", "net N-3CLK /R3ESET VCC3 GND3\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tagged(c.source), c.copy) << "source: " << c.source;
  }
}

TEST(CopyTaggedTest, PatternAtTheEndOfTheSourceGetsItsNumber) {
  EXPECT_EQ(tagged("a GND"), "a GND3");
  EXPECT_EQ(tagged("a GND\x1A"
                   "ignored"),
            "a GND3");
  EXPECT_EQ(tagged("/x"), "/x3");
}

TEST(CopyTaggedTest, CopyNumberIsAnyCharacter) {
  EXPECT_EQ(tagged("N-", ':'), "N-:");
  EXPECT_EQ(tagged("VCC", '1'), "VCC1");
}

TEST(CopyTaggedTest, StopsAtCtrlZAndDropsCarriageReturns) {
  EXPECT_EQ(tagged("N-\r\nGND\x1A"
                   "VCC\r\n"),
            "N-3\r\nGND3");
  EXPECT_EQ(tagged("a\rb"), "ab");
}

TEST(CopyTaggedTest, LoneLineEndsAreTakenAsTheTextModeTakesThem) {
  // A CR is dropped wherever it stands, so that the characters on either
  // side of it meet; an LF is written as CR LF. Each case also after a line
  // and before a long run, which the fast path takes a word at a time.
  const Case cases[] = {
      {"N\r-", "N-3"},
      {"/\rx", "/x3"},
      {"VC\rC", "VCC3"},
      {"G\rND", "GND3"},
      {"C\rVCC", "CVCC3"},
      {"D\r\rGND", "DGND3"},
      {"/\n", "/\r\n3"},
      {"/\r\n", "/\r\n3"},
      {"a\nN-\nb\r\rc", "a\r\nN-3\r\nbc"},
      {"\n\r\n\r\r", "\r\n\r\n"},
      {"VCC\r\nGND\n\rN-", "VCC3\r\nGND3\r\nN-3"},
  };
  const auto around = [](const std::string& text) {
    std::string board = "NET\r\n";
    board += text;
    board += ' ';
    board.append(70, 'y');
    return board;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tagged(c.source), c.copy) << "source: " << c.source;
    EXPECT_EQ(tagged(around(c.source)), around(c.copy)) << "source: " << c.source;
  }
}

TEST(CopyTaggedTest, ByteFFIsAnOrdinaryCharacter) {
  // Not the end of the source, and it clears what it follows.
  EXPECT_EQ(tagged("a\xFF"
                   "b"),
            "a\xFF"
            "b");
  EXPECT_EQ(tagged("/\xFF"),
            "/\xFF"
            "3");
  EXPECT_EQ(tagged("GN\xFF"
                   "D"),
            "GN\xFF"
            "D");
}

TEST(CopyTaggedTest, FlagsCarryOverFromCopyToCopy) {
  struct Carried {
    std::string source;
    std::string copies[3];  // with the numbers '3', '2' and '1' in turn
  };
  const Carried cases[] = {
      {"ab/", {"ab/", "a2b/", "a1b/"}},
      {"-N", {"-N", "-2N", "-1N"}},
      {"CV", {"CV", "CV", "CV"}},  // a "C" after "V" is only the first step
      {"CCV", {"CCV", "CC2V", "CC1V"}},
      {"DGN", {"DGN", "D2GN", "D1GN"}},
      {"ab\n/", {"ab\r\n/", "a2b\r\n/", "a1b\r\n/"}},
      {"GND", {"GND3", "GND2", "GND1"}},  // replace never carries over
      {"ab/\n", {"ab/\r\n3", "ab/\r\n2", "ab/\r\n1"}},
  };
  for (const Carried& c : cases) {
    TagFlags flags;
    EXPECT_EQ(tagged(c.source, '3', flags), c.copies[0]) << "source: " << c.source;
    EXPECT_EQ(tagged(c.source, '2', flags), c.copies[1]) << "source: " << c.source;
    EXPECT_EQ(tagged(c.source, '1', flags), c.copies[2]) << "source: " << c.source;
    EXPECT_EQ(flags.replace, 0);
  }
}

TEST(CopyTaggedTest, EveryOtherByteIsCopiedUnchanged) {
  std::string source;
  std::string copy;
  for (int b = 0; b < 256; ++b) {
    if (std::string("NVG/\r\x1A").find(static_cast<char>(b)) != std::string::npos) continue;
    source.push_back(static_cast<char>(b));
    if (b == '\n') copy.push_back('\r');
    copy.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(tagged(source), copy);
}

}  // namespace
}  // namespace brdclone

namespace brdclone {
namespace {

TEST(CopyTaggedTest, PendingNumberGoesFirst) {
  TagFlags flags;
  flags.replace = 1;
  EXPECT_EQ(tagged("ab", '4', flags), "4ab");
  EXPECT_EQ(flags, TagFlags{});
}

TEST(CopyTaggedTest, LongSourceAcrossTheMarkedParts) {
  // Patterns, CR LF and lone line ends of every length around the parts in
  // which the fast path marks a block, so that they fall across their edges
  // at many offsets; compared with the plain filter in tagged().
  std::string source;
  std::string expected;
  for (std::size_t line = 0; source.size() < std::size_t{3} * 64 * 1024; ++line) {
    const std::string pad(line % 29, 'x');
    for (const std::string& part : {std::string("NET N-"), pad, std::string(" /R VCC GND"), pad,
                                    std::string(line % 5 == 0 ? "\n" : "\r\n")}) {
      source += part;
    }
    for (const std::string& part :
         {std::string("NET N-3"), pad, std::string(" /R3 VCC3 GND3"), pad, std::string("\r\n")}) {
      expected += part;
    }
  }
  EXPECT_EQ(tagged(source), expected);
}

TEST(CopyTaggedTest, SourcesThatTheFuzzerFoundFaultsIn) {
  // Each source copied by the fast path, in pieces and by the plain filter
  // (tagged() compares them), and marked alike by every kernel.
  const Case cases[] = {
      {std::string(63, 'x') + "N-", std::string(63, 'x') + "N-3"},
      {"DVCC", "DVCC3"},
      // A tag 64 bytes before the end of what may be read.
      {std::string(100, 'x') + "N-" + std::string(62, 'x'),
       std::string(100, 'x') + "N-3" + std::string(62, 'x')},
      {std::string(100, 'x') + "/a" + std::string(63, 'x'),
       std::string(100, 'x') + "/a3" + std::string(63, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tagged(c.source), c.copy) << "source: " << c.source;
    textio::expect_kernels_mark_alike(&simd::Implementation::mark_tags, simd::mark_bytes<simd::tag_marks_of>,
                                      kTagLookAround, c.source);
  }
}

// The copies numbered from `count` down to '1' as brdclone makes them: as
// many in one pass as copy_tagged_together() makes alike, then the rest
// again from where they stand, through streams of `block` bytes.
std::vector<std::string> together(const std::string& source, char count, std::size_t chunk, std::size_t block,
                                  const simd::Implementation& implementation) {
  std::vector<unsigned char> numbers;
  for (char n = count; n > '0'; --n) numbers.push_back(static_cast<unsigned char>(n));
  std::vector<std::string> copies;
  TagFlags flags;
  while (copies.size() < numbers.size()) {
    const std::span<const unsigned char> rest = std::span(numbers).subspan(copies.size());
    std::vector<textio::Bytes> sinks(rest.size());
    std::vector<textio::SharedOutput> outputs(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
      outputs[i].sink = &sinks[i];
      outputs[i].own = rest[i];
    }
    textio::SourceStream s_ptr(std::string_view{source}, chunk);
    textio::DestStream d_ptr(std::span<textio::SharedOutput>(outputs), block);
    const bool alike = copy_tagged_together(s_ptr, d_ptr, rest, flags, implementation);
    EXPECT_TRUE(d_ptr.close());
    for (std::size_t i = 0; i < (alike ? rest.size() : 1); ++i) copies.emplace_back(sinks[i].view());
  }
  return copies;
}

TEST(CopyTaggedTest, CopiesTogetherAreThoseMadeOneByOne) {
  // Boards that leave the state as they found it, and boards that end inside
  // a pattern, so that the copies after the first start in another state;
  // one made of pattern letters only, whose state goes on changing; and a
  // board of more than a block, with a tag on each edge of its marked parts.
  std::string long_board;
  while (long_board.size() < std::size_t{600} * 1024)
    long_board += "NET N-" + std::string(long_board.size() % 61, 'x') + " /R VCC\r\n";
  long_board += "GN";
  const std::string boards[] = {
      "NET N-CLK /RESET VCC GND\r\n",
      "x N",
      "ab/",
      "x VC",
      "x GN",
      "-x N",
      "CC GND",
      "VCVCGNGNDD",
      "N-\x1AN",
      "a\nb\rc N-",
      "",
      long_board,
  };
  const simd::Implementation& implementation = *textio::runnable_implementations()[0];
  for (const std::string& board : boards) {
    for (const char count : {'1', '2', '3', '9', ':', 'A', '~'}) {
      // The copies one by one, as the per-copy filter makes them.
      std::vector<std::string> one_by_one;
      TagFlags flags;
      for (char n = count; n > '0'; --n)
        one_by_one.push_back(tagged_with(copy_tagged_plain, board, 0, n, flags));
      for (const std::size_t chunk : {0, 7, 64}) {
        for (const std::size_t block :
             {textio::DestStream::kMinBlock, std::size_t{100}, textio::kBlockSize}) {
          if (board.size() > 4096 && (chunk != 0 || count > '9')) continue;
          EXPECT_EQ(together(board, count, chunk, block, implementation), one_by_one)
              << "board " << board.substr(0, 40) << ", count " << count << ", pieces of " << chunk
              << ", blocks of " << block;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brdclone
