// brdpatch run end to end in a folder of its own.
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "testing/text_model.h"
#include "tests/harness.h"

namespace brdtest {
namespace {

namespace filesystem = std::filesystem;

const std::string kBrdpatch = BRDPATCH_PATH;
const std::string& kPrompt = kBrdpatchPrompt;
const std::string& kDone = kBrdpatchDone;

using Files = std::vector<std::string>;

class BrdpatchTest : public ProgramTest {};

TEST_F(BrdpatchTest, WritesGeneratedBrd) {
  struct Case {
    std::string source;
    std::string generated;
  };
  const Case cases[] = {
      // CR LF in, CR LF out: a source without T records is copied byte for byte.
      {"BOARD demo\r\nN-1 VCC GND\r\n^", "BOARD demo\r\nN-1 VCC GND\r\n^"},
      {"T1 10 20 30 40 50 60 X1\r\nT0 1 2 3 4 5 6 7\r\n^\r\nafter the marker\r\n",
       "T1 10 20 400 400 50 100 X1\r\nT0 1 2 400 400 5 100 7\r\n^"},
      // Bare LF line ends are written as CR LF.
      {"T1 10 20 30 40 50 60 \nN-1\n^", "T1 10 20 400 400 50 100 \r\nN-1\r\n^"},
      {"abc^xyz", "abc^"},
      {"^", "^"},
      {"xT^", "xT"},
      {"t0 11 22 33 44 55 66 ^", "t0 11 22 33 44 55 66 ^"},
      {std::string("\0\xFF\x7F^", 4), std::string("\0\xFF\x7F^", 4)},
  };
  for (const Case& c : cases) {
    write_file("board.brd", c.source);
    const Outcome result = run(kBrdpatch, "board.brd\n");
    EXPECT_EQ(result.console, kPrompt + kDone);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file("generated.brd"), c.generated) << "source: " << c.source;
    EXPECT_EQ(read_file("board.brd"), c.source);
    EXPECT_EQ(files(), (Files{"board.brd", "generated.brd"}));
  }
}

TEST_F(BrdpatchTest, ArgumentsAreIgnored) {
  // The program has no command line: whatever is given, it asks its question.
  write_file("board.brd", "T1 1 2 3 4 5 6 ^");
  write_file("other.brd", "other^");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--version"}, {"other.brd"}, {"-x", "y"}}) {
    SCOPED_TRACE(arguments[0]);
    const Outcome result =
        run(kBrdpatch, "board.brd\n", Stdin::kReplies, Stdout::kCaptured, Child{.arguments = arguments});
    EXPECT_EQ(result.console, kPrompt + kDone);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file("generated.brd"), "T1 1 2 400 400 5 100 ^");
    EXPECT_EQ(files(), (Files{"board.brd", "generated.brd", "other.brd"}));
  }
}

TEST_F(BrdpatchTest, NameReplies) {
  // Names of 39 characters and of any greater length are taken as typed.
  const std::string names[] = {
      std::string(35, 'b') + ".brd",
      std::string(200, 'c') + ".brd",
      "with space.brd",
  };
  for (const std::string& name : names) {
    write_file(name, "T1 1 2 3 4 5 6 ^");
    EXPECT_EQ(run(kBrdpatch, name + "\n").console, kPrompt + kDone);
    EXPECT_EQ(read_file("generated.brd"), "T1 1 2 400 400 5 100 ^");
    filesystem::remove(path(name));
  }
  // A CR LF reply, a reply cut by the end of input, a reply ended by Ctrl-Z.
  write_file("board.brd", "ok^");
  for (const std::string replies : {"board.brd\r\n", "board.brd",
                                    "board.brd\x1A"
                                    "junk\n"}) {
    filesystem::remove(path("generated.brd"));
    EXPECT_EQ(run(kBrdpatch, replies).console, kPrompt + kDone);
    EXPECT_EQ(read_file("generated.brd"), "ok^");
  }
}

TEST_F(BrdpatchTest, SecondRunReplacesTheFirstResult) {
  write_file("long.brd", "a long first board text\r\n^");
  write_file("short.brd", "ab^");
  run(kBrdpatch, "long.brd\n");
  const Outcome second = run(kBrdpatch, "short.brd\n");
  EXPECT_EQ(second.status, 0);
  // Everything of the earlier file is kept, and nothing is said of it (under
  // wine too, whose ReplaceFileW() needs the full paths).
  EXPECT_EQ(second.reasons, "");
  EXPECT_EQ(read_file("generated.brd"), "ab^");
}

TEST_F(BrdpatchTest, SourceWithoutEndMarkerKeepsTheEarlierResult) {
  // A source that ends (or reaches a Ctrl-Z) before its end marker, in the
  // scan or inside a field of a record, is cut short: its partial result
  // replaces no earlier generated.brd, and makes none where there was none.
  const std::string sources[] = {
      "", "no marker\r\n", "abc\x1A^def", "T1 11 22 33", "T1 11 22 33 44 55 66", "T1 11 22 33 44 55 66 77",
  };
  for (const bool earlier : {false, true}) {
    for (const std::string& source : sources) {
      SCOPED_TRACE(source + (earlier ? ", with an earlier result" : ""));
      clear();
      write_file("board.brd", source);
      if (earlier) write_file("generated.brd", "earlier result^");
      const Outcome result = run(kBrdpatch, "board.brd\n");
      EXPECT_EQ(result.console, kPrompt + "\nno end marker in source file");
      const bool ctrl_z = source.find('\x1A') != std::string::npos;
      EXPECT_EQ(result.reasons,
                ctrl_z ? "brdpatch: board.brd: the text ends at a Ctrl-Z before its end marker ^\n"
                       : "brdpatch: board.brd: the file ends before its end marker ^\n");
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(read_file("board.brd"), source);
      if (earlier) {
        EXPECT_EQ(read_file("generated.brd"), "earlier result^");
        EXPECT_EQ(files(), (Files{"board.brd", "generated.brd"}));
      } else {
        EXPECT_EQ(files(), Files{"board.brd"});
      }
    }
  }
}

TEST_F(BrdpatchTest, SourceThatIsGeneratedBrdIsLeftWhole) {
  const std::string board = "T1 10 20 30 40 50 60 X1\r\n^";
  write_file("generated.brd", board);
  filesystem::create_symlink("generated.brd", path("soft.brd"));
  filesystem::create_hard_link(path("generated.brd"), path("hard.brd"));
  for (const std::string name : {"generated.brd", "./generated.brd", "soft.brd", "hard.brd"}) {
    const Outcome result = run(kBrdpatch, name + "\n");
    EXPECT_EQ(result.console, kPrompt + "\nsource and dest are the same file") << name;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("generated.brd"), board);
  }
}

TEST_F(BrdpatchTest, EveryByteValue) {
  // NUL, 0xFF and all others are ordinary; a CR is dropped, even without an
  // LF after it; nothing after the marker counts.
  std::string source;
  for (const char c : every_byte()) {
    if (c != '\x1A' && c != '^') source.push_back(c);
  }
  const std::string expected = textio::encoded_text(textio::decoded_text(source));
  write_file("board.brd", source + "^\x1A" + "after");
  const Outcome result = run(kBrdpatch, "board.brd\n");
  EXPECT_EQ(result.console, kPrompt + kDone);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file("generated.brd"), expected + "^");
}

TEST_F(BrdpatchTest, SourceIsAFifo) {
  if (!feed_fifo(path("pipe.brd"), "T1 1 2 3 4 5 6 ^")) GTEST_SKIP() << "no FIFOs here";
  EXPECT_EQ(run(kBrdpatch, "pipe.brd\n").console, kPrompt + kDone);
  EXPECT_EQ(read_file("generated.brd"), "T1 1 2 400 400 5 100 ^");
}

TEST_F(BrdpatchTest, SourceIsAFifoWhoseWriterStaysAfterTheMarker) {
  // The run takes what the FIFO holds and ends at the marker, with the
  // writer still there.
  std::promise<void> writer_done;
  if (!feed_fifo(path("pipe.brd"), "T1 1 2 3 4 5 6 ^", writer_done.get_future().share()))
    GTEST_SKIP() << "no FIFOs here";
  const Outcome result = run(kBrdpatch, "pipe.brd\n");
  writer_done.set_value();
  EXPECT_EQ(result.console, kPrompt + kDone);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file("generated.brd"), "T1 1 2 400 400 5 100 ^");
}

TEST_F(BrdpatchTest, SourceIsAFifoWhoseWriterWritesNothing) {
  if (!feed_fifo(path("pipe.brd"), "")) GTEST_SKIP() << "no FIFOs here";
  const Outcome result = run(kBrdpatch, "pipe.brd\n");
  EXPECT_EQ(result.console, kPrompt + "\nno end marker in source file");
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(filesystem::exists(path("generated.brd")));
}

TEST_F(BrdpatchTest, StandardInputClosedOrUnusable) {
  write_file("generated.brd", "earlier result^");
  const std::string long_name(5000, 'x');
  struct Case {
    std::string replies;
    Stdin in;
  };
  // The failures of the table in failures_test.cc aside: no reply at all,
  // and replies that can name no file.
  const Case cases[] = {
      {"", Stdin::kClosed},
      {"", Stdin::kReplies},
      {long_name + "\n", Stdin::kReplies},  // longer than any file name may be
      {long_name, Stdin::kReplies},
  };
  for (const Case& c : cases) {
    const Outcome result = run(kBrdpatch, c.replies, c.in);
    EXPECT_EQ(result.console, kPrompt + "\ncould not open source file");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("generated.brd"), "earlier result^");
  }
}

}  // namespace
}  // namespace brdtest
