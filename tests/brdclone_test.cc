// brdclone run end to end in a folder of its own.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/devices.h"
#include "testing/text_model.h"
#include "tests/harness.h"

namespace brdtest {
namespace {

namespace filesystem = std::filesystem;

const std::string kBrdclone = BRDCLONE_PATH;
const std::string& kPrompts = kBrdclonePrompts;

using Files = std::vector<std::string>;

class BrdcloneTest : public ProgramTest {};

TEST_F(BrdcloneTest, WritesTaggedCopiesFromTheHighestNumberDown) {
  const std::string board = "net N-CLK /RESET\r\nVCC GND\r\nT1 10 20\r\n";
  write_file("board.brd", board);
  const Outcome result = run(kBrdclone, "board.brd\n3\n");
  EXPECT_EQ(result.console, kPrompts + "board3.brd\nboard2.brd\nboard1.brd\n");
  EXPECT_EQ(result.status, 0);
  for (const char n : {'1', '2', '3'}) {
    const std::string copy =
        std::string("net N-") + n + "CLK /R" + n + "ESET\r\nVCC" + n + " GND" + n + "\r\nT1 10 20\r\n";
    EXPECT_EQ(read_file(std::string("board") + n + ".brd"), copy);
  }
  EXPECT_EQ(read_file("board.brd"), board);
  EXPECT_EQ(files(), (Files{"board.brd", "board1.brd", "board2.brd", "board3.brd"}));
}

TEST_F(BrdcloneTest, ArgumentsAreIgnored) {
  // The program has no command line: whatever is given, it asks its questions.
  write_file("board.brd", "N-X");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--version"}, {"board.brd", "2"}}) {
    SCOPED_TRACE(arguments[0]);
    const Outcome result =
        run(kBrdclone, "board.brd\n1\n", Stdin::kReplies, Stdout::kCaptured, Child{.arguments = arguments});
    EXPECT_EQ(result.console, kPrompts + "board1.brd\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file("board1.brd"), "N-1X");
    EXPECT_EQ(files(), (Files{"board.brd", "board1.brd"}));
  }
}

TEST_F(BrdcloneTest, CountIsTheFirstCharacterOfItsReply) {
  write_file("b.brd", "N-\n");
  struct Case {
    std::string replies;
    Files copies;
  };
  const Case cases[] = {
      {"b.brd\n1\n", {"b1.brd"}},
      {"b.brd\n12\n", {"b1.brd"}},
      {"b.brd\r\n2\r\n", {"b1.brd", "b2.brd"}},
      {"b.brd\n0\n", {}},
      {"b.brd\n\n", {}},
      {"b.brd\n", {}},  // the end of input
      {"b.brd\n\x1A"
       "3\n",
       {}},
      {"b.brd\n-\n", {}},
      {"b.brd\n\xC3\n", {}},  // above 0x7F is below '0' as a signed 8-bit value
  };
  for (const Case& c : cases) {
    const Outcome result = run(kBrdclone, c.replies);
    std::string names;
    Files expected = {"b.brd"};
    for (auto it = c.copies.rbegin(); it != c.copies.rend(); ++it) names += *it + "\n";
    expected.insert(expected.end(), c.copies.begin(), c.copies.end());
    EXPECT_EQ(result.console, kPrompts + names) << c.replies;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(files(), expected) << c.replies;
    for (const std::string& copy : c.copies) filesystem::remove(path(copy));
  }
}

TEST_F(BrdcloneTest, ColonCountMakesTenPasses) {
  write_file("example.brd", "GND");
  const Outcome result = run(kBrdclone, "example.brd\n:\n");
  // On Windows "example:.brd" would name a hidden stream of a file "example":
  // that one copy is refused like any other copy that cannot be created,
  // nothing is written for it, and the run goes on.
  const bool colon_refused = testing_windows_build();
  std::string names = colon_refused ? "example:.brd\n\ncould not open dest file" : "example:.brd\n";
  for (char n = '9'; n > '0'; --n) names += std::string("example") + n + ".brd\n";
  EXPECT_EQ(result.console, kPrompts + names);
  EXPECT_EQ(result.status, colon_refused ? 1 : 0);
  Files made = {"example.brd"};
  if (!colon_refused) {
    EXPECT_EQ(read_file("example:.brd"), "GND:");
    made.push_back("example:.brd");
  }
  for (char n = '9'; n > '0'; --n) {
    EXPECT_EQ(read_file(std::string("example") + n + ".brd"), std::string("GND") + n);
    made.push_back(std::string("example") + n + ".brd");
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(files(), made);
}

TEST_F(BrdcloneTest, CopyNamedAsAWindowsDeviceIsRefusedThere) {
  // Copy 1 of "com.brd" is "com1.brd", on Windows the first serial port; so
  // are COM2 to COM9 and LPT1 to LPT9, in any case and in any folder, and
  // each such copy is refused with nothing written. Elsewhere these are
  // names like any other.
  const bool refused = testing_windows_build();
  filesystem::create_directory(path("sub"));
  struct Case {
    std::string board;
    std::string copy2;
    std::string copy1;
  };
  const Case cases[] = {
      {"com.brd", "com2.brd", "com1.brd"},
      {"Lpt.x.brd", "Lpt2.x2.brd", "Lpt1.x1.brd"},
      {"sub/COM.brd", "sub/COM2.brd", "sub/COM1.brd"},
  };
  const std::string refusal = refused ? "\ncould not open dest file" : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    write_file(c.board, "VCC");
    const Outcome result = run(kBrdclone, c.board + "\n2\n");
    std::string console = kPrompts;
    for (const std::string& copy : {c.copy2, c.copy1}) console.append(copy).append("\n").append(refusal);
    EXPECT_EQ(result.console, console);
    EXPECT_EQ(result.status, refused ? 1 : 0);
    if (refused) {
      EXPECT_EQ(result.reasons, "brdclone: " + c.copy2 + ": the name of a device on Windows\n" +
                                    "brdclone: " + c.copy1 + ": the name of a device on Windows\n");
      EXPECT_FALSE(filesystem::exists(path(c.copy2)));
      EXPECT_FALSE(filesystem::exists(path(c.copy1)));
    } else {
      EXPECT_EQ(read_file(c.copy2), "VCC2");
      EXPECT_EQ(read_file(c.copy1), "VCC1");
    }
  }
}

TEST_F(BrdcloneTest, StateCarriesOverFromCopyToCopy) {
  write_file("ab.brd", "ab/");
  EXPECT_EQ(run(kBrdclone, "ab.brd\n3\n").status, 0);
  EXPECT_EQ(read_file("ab3.brd"), "ab/");
  EXPECT_EQ(read_file("ab2.brd"), "a2b/");
  EXPECT_EQ(read_file("ab1.brd"), "a1b/");
}

TEST_F(BrdcloneTest, SourceTextEndsAtCtrlZ) {
  write_file("z.brd",
             "VCC\r\nN-1\x1A"
             "GND\r\n");
  EXPECT_EQ(run(kBrdclone, "z.brd\n1\n").status, 0);
  EXPECT_EQ(read_file("z1.brd"), "VCC1\r\nN-11");
}

TEST_F(BrdcloneTest, MissingSourceIsReportedForEveryNumber) {
  const Outcome result = run(kBrdclone, "board.brd\n2\n");
  EXPECT_EQ(result.console, kPrompts + "board2.brd\n\ncould not open source file" +
                                "board1.brd\n\ncould not open source file");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(files(), Files{});
}

TEST_F(BrdcloneTest, CopyThatFailsDoesNotStopTheRun) {
  // Copy 2 is blocked by a directory of its name, or lies on a full disk.
  // Wine takes a device of the folder's own for no file at all.
  const std::string no_full_disk =
      testing_windows_build() ? "POSIX devices" : textio::make_device(path("full"), textio::Device::kFull);
  for (const bool full_disk : {false, true}) {
    if (full_disk && !no_full_disk.empty()) continue;
    write_file("b.brd", "N-");
    filesystem::remove_all(path("b2.brd"));
    if (full_disk) {
      filesystem::create_symlink("full", path("b2.brd"));
    } else {
      filesystem::create_directory(path("b2.brd"));
    }
    const Outcome result = run(kBrdclone, "b.brd\n3\n");
    EXPECT_EQ(result.console, kPrompts + "b3.brd\nb2.brd\n" +
                                  (full_disk ? "\ncould not write dest file" : "\ncould not open dest file") +
                                  "b1.brd\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("b3.brd"), "N-3");
    EXPECT_EQ(read_file("b1.brd"), "N-1");
  }
  if (!no_full_disk.empty()) GTEST_SKIP() << "the full-disk case: " << no_full_disk;
}

TEST_F(BrdcloneTest, CopyThatIsTheSourceLeavesItWhole) {
  // Without a dot the copy name is the source name; a copy may also be a link to it.
  write_file("board", "VCC\r\n");
  const Outcome plain = run(kBrdclone, "board\n2\n");
  EXPECT_EQ(plain.console, kPrompts + "board\n\nsource and dest are the same file" +
                               "board\n\nsource and dest are the same file");
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(read_file("board"), "VCC\r\n");

  write_file("b.brd", "VCC\r\n");
  filesystem::create_symlink("b.brd", path("b2.brd"));
  filesystem::create_hard_link(path("b.brd"), path("b1.brd"));
  const Outcome linked = run(kBrdclone, "b.brd\n3\n");
  EXPECT_EQ(linked.console, kPrompts + "b3.brd\nb2.brd\n\nsource and dest are the same file" +
                                "b1.brd\n\nsource and dest are the same file");
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(read_file("b.brd"), "VCC\r\n");
  EXPECT_EQ(read_file("b3.brd"), "VCC3\r\n");
}

TEST_F(BrdcloneTest, NameRepliesOfAnyLength) {
  const std::string name = std::string(150, 'n') + ".brd";
  write_file(name, "GND");
  const Outcome result = run(kBrdclone, name + "\n1\n");
  EXPECT_EQ(result.console, kPrompts + std::string(150, 'n') + "1.brd\n");
  EXPECT_EQ(read_file(std::string(150, 'n') + "1.brd"), "GND1");
}

TEST_F(BrdcloneTest, EveryByteValue) {
  // NUL and 0xFF are ordinary characters (0xFF is no end of the source); a
  // CR is dropped, even without an LF after it. In byte order "/" is
  // followed by the digit "0", "N" by "O", "V" by "W" and "G" by "H", so no
  // pattern is completed and both copies are the source text.
  std::string source = every_byte();
  source.erase(0x1A, 1);
  const std::string text = textio::encoded_text(textio::decoded_text(source));
  write_file("all.brd", source + "\x1A" + "GND");
  const Outcome result = run(kBrdclone, "all.brd\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file("all2.brd"), text);
  EXPECT_EQ(read_file("all1.brd"), text);
}

TEST_F(BrdcloneTest, SourceIsAFifo) {
  // The source is opened anew for each copy; a FIFO gives its text once.
  if (!feed_fifo(path("pipe.brd"), "GND\r\n")) GTEST_SKIP() << "no FIFOs here";
  const Outcome result = run(kBrdclone, "pipe.brd\n1\n");
  EXPECT_EQ(result.console, kPrompts + "pipe1.brd\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file("pipe1.brd"), "GND1\r\n");
}

TEST_F(BrdcloneTest, SourceIsAFifoWhoseWriterWritesNothing) {
  if (!feed_fifo(path("pipe.brd"), "")) GTEST_SKIP() << "no FIFOs here";
  const Outcome result = run(kBrdclone, "pipe.brd\n1\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file("pipe1.brd"), "");
}

TEST_F(BrdcloneTest, StandardInputClosedOrUnusable) {
  // No count can be read: no copies, nothing more written.
  for (const std::string replies : {"", "b.brd"}) {
    const Outcome result = run(kBrdclone, replies);
    EXPECT_EQ(result.console, kPrompts);
    EXPECT_EQ(result.status, 0);
  }
  const Outcome closed = run(kBrdclone, "", Stdin::kClosed);
  EXPECT_EQ(closed.console, kPrompts);
  EXPECT_EQ(closed.status, 0);
  // Names that name no file: far too long, or holding a NUL byte.
  const std::string long_name(5000, 'x');
  const Outcome too_long = run(kBrdclone, long_name + ".brd\n1\n");
  EXPECT_EQ(too_long.console, kPrompts + long_name + "1.brd\n\ncould not open source file");
  EXPECT_EQ(too_long.status, 1);
  write_file("b", "GND");
  const Outcome nul = run(kBrdclone, std::string("b\0.brd\n1\n", 9));
  EXPECT_EQ(nul.console, kPrompts + std::string("b\0", 2) + "1.brd\n\ncould not open source file");
  EXPECT_EQ(nul.status, 1);
  EXPECT_EQ(files(), Files{"b"});
}

}  // namespace
}  // namespace brdtest
