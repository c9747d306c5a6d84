// Each failure of either program, from one table: its message on standard
// output, one line on standard error that says why in the form of Unix
// tools ("PROGRAM: NAME: REASON", with the system's words for the failed
// call), exit status 1, and the folder left as it was, an earlier output
// included.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "testing/devices.h"
#include "testing/files.h"
#include "tests/harness.h"

namespace brdtest {
namespace {

namespace filesystem = std::filesystem;

// What a failure shows: the message, and the reason's name and words. A
// reason of the system's is its errno; under wine only its form is checked.
struct Expected {
  std::string message;
  std::string subject;
  int error = 0;
  std::string words{};  // the program's own words, where no call failed
};

struct Case {
  const char* name;
  std::string board = "board.brd";                     // the source name typed
  std::string output{};                                // the output, when not the program's own
  bool unprivileged = false;                           // run as the user nobody when the tests run as root
  std::function<std::string(const Program&)> arrange;  // makes the folder; a reason to skip, or empty
  std::function<Expected(const Program&, const std::string& output)> expected;
};

class FailuresTest : public ProgramTest {};

// A test of each program in turn, named for it.
class EachProgram : public FailuresTest, public ::testing::WithParamInterface<Program> {
 protected:
  // Holds a run that memory may have run out in, over a folder of
  // "board.brd" and an earlier output: it replaced the output, or it failed
  // with one of `reasons` and left the folder as it was. True when it
  // failed.
  bool replaced_or_left(const Outcome& result, const std::vector<std::string>& reasons) {
    const Program& program = GetParam();
    const bool failed = result.status != 0;
    if (!failed) {
      EXPECT_NE(read_file(program.output), "earlier output^");
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(std::find(reasons.begin(), reasons.end(), result.reasons), reasons.end()) << result.reasons;
      EXPECT_EQ(read_file(program.output), "earlier output^");
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"board.brd", program.output}));
    return failed;
  }
};

INSTANTIATE_TEST_SUITE_P(BothPrograms, EachProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

TEST_F(FailuresTest, EachFailureSaysWhyAndTouchesNothing) {
  const std::string long_name(300, 'x');  // longer than any name a folder takes
  const Case cases[] = {
      {.name = "MissingSource",
       .arrange = [](const Program&) { return std::string(); },
       .expected =
           [](const Program&, const std::string&) {
             return Expected{"could not open source file", "board.brd", ENOENT};
           }},
      {.name = "SourceNameTooLong",
       .board = long_name + ".brd",
       .output = long_name + "1.brd",
       .arrange = [](const Program&) { return std::string(); },
       .expected =
           [long_name](const Program&, const std::string&) {
             return Expected{"could not open source file", long_name + ".brd", ENAMETOOLONG};
           }},
      {.name = "SourceIsAFolder",
       .arrange =
           [this](const Program&) {
             filesystem::create_directory(path("board.brd"));
             return std::string();
           },
       .expected =
           [](const Program&, const std::string&) {
             // Windows refuses to open a folder at all.
             return Expected{
                 testing_windows_build() ? "could not open source file" : "could not read source file",
                 "board.brd", EISDIR};
           }},
      {.name = "NoName",
       .board = "",
       .output = "",
       .arrange = [](const Program&) { return std::string(); },
       .expected =
           [](const Program&, const std::string&) {
             return Expected{"could not open source file", "", 0, "no file name given"};
           }},
      {.name = "NulInTheName",
       .board = std::string("board\0.brd", 10),
       .output = std::string("board\0"
                             "1.brd",
                             11),
       .arrange = [](const Program&) { return std::string(); },
       .expected =
           [](const Program&, const std::string&) {
             return Expected{"could not open source file", "'board\\000.brd'", 0,
                             "a file name cannot hold a NUL byte"};
           }},
      {.name = "OutputIsTheSource",
       .board = "board",
       .output = "board",
       .arrange =
           [this](const Program& p) {
             if (p.name == "brdpatch") filesystem::create_symlink("generated.brd", path("board"));
             write_file(p.name == "brdpatch" ? "generated.brd" : "board", "N-^");
             return std::string();
           },
       .expected =
           [](const Program&, const std::string&) {
             return Expected{"source and dest are the same file", "board", 0,
                             "the output would take its place"};
           }},
      {.name = "OutputIsAFolder",
       .arrange =
           [this](const Program& p) {
             write_file("board.brd", "N-^");
             filesystem::remove(path(p.output));
             filesystem::create_directory(path(p.output));
             return std::string();
           },
       .expected =
           [](const Program&, const std::string& output) {
             return Expected{"could not open dest file", output, EISDIR,
                             testing_windows_build() ? "it is a folder" : ""};
           }},
      // Root may write any file; on Windows a read-only file is refused to all.
      {.name = "OutputIsReadOnly",
       .unprivileged = !testing_windows_build(),
       .arrange =
           [this](const Program& p) {
             write_file("board.brd", "N-^");
             write_file(p.output, "earlier^");
             filesystem::permissions(path(p.output), static_cast<filesystem::perms>(0444));
             return std::string();
           },
       .expected =
           [](const Program&, const std::string& output) {
             return Expected{"could not open dest file", output, EACCES};
           }},
      {.name = "FullDisk",
       .arrange =
           [this](const Program& p) {
             if (testing_windows_build()) return std::string("POSIX devices");
             if (std::string skip = textio::make_device(path("full"), textio::Device::kFull); !skip.empty())
               return skip;
             write_file("board.brd", "N-^");
             filesystem::remove(path(p.output));
             filesystem::create_symlink("full", path(p.output));
             return std::string();
           },
       .expected =
           [](const Program&, const std::string& output) {
             return Expected{"could not write dest file", output, ENOSPC};
           }},
  };
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(program.name + ", " + c.name);
      clear();
      // An earlier output, which no failure may touch; a case may put
      // something else in its place.
      write_file(program.output, "earlier output^");
      const std::string skip = c.arrange(program);
      if (!skip.empty()) continue;
      const std::map<std::string, std::string> before = snapshot();
      const std::string output = c.output.empty() && c.board == "board.brd" ? program.output : c.output;
      const std::string shown_output = program.name == "brdpatch" ? "generated.brd" : output;
      std::string program_path = program.path;
      if (c.unprivileged && geteuid() == 0) {
        program_path = copy_for_nobody(program.path);
        filesystem::permissions(dir(), static_cast<filesystem::perms>(0777));
      }
      const Outcome result = run(program_path, program.replies(c.board), Stdin::kReplies, Stdout::kCaptured,
                                 Child{.unprivileged = c.unprivileged});
      const Expected expected = c.expected(program, shown_output);
      EXPECT_EQ(result.console, program.prompts(shown_output) + "\n" + expected.message);
      EXPECT_EQ(result.status, 1);
      std::map<std::string, std::string> after = snapshot();
      after.erase(filesystem::path(program_path).filename().string());
      EXPECT_EQ(after, before);
      const std::string lead =
          program.name + ": " + (expected.subject.empty() ? "" : expected.subject + ": ");
      if (!expected.words.empty() || !testing_windows_build()) {
        const std::string words = expected.words.empty() ? std::strerror(expected.error) : expected.words;
        EXPECT_EQ(result.reasons, lead + words + "\n");
      } else {
        // The system's words on Windows are FormatMessage's, in wine's language.
        EXPECT_EQ(result.reasons.rfind(lead, 0), 0U) << result.reasons;
        EXPECT_GT(result.reasons.size(), lead.size() + 1) << result.reasons;
        EXPECT_EQ(result.reasons.find('\n'), result.reasons.size() - 1) << result.reasons;
      }
    }
  }
}

TEST_F(FailuresTest, DialogueThatCannotBeWrittenReplacesNothing) {
  // Standard output on a full device, closed, or a pipe whose reader has
  // gone: the first prompt fails, the run says so as cat does and makes
  // nothing, and an earlier output stays.
  struct Way {
    const char* name;
    Stdout out;
    int error;
  };
  const Way ways[] = {{"Full", Stdout::kCaptured, ENOSPC},
                      {"Closed", Stdout::kClosed, EBADF},
                      {"ReaderGone", Stdout::kReaderGone, EPIPE}};
  for (const Program& program : kPrograms) {
    for (const Way& way : ways) {
      SCOPED_TRACE(program.name + ", " + way.name);
      clear();
      write_file("board.brd", "T1 1 2 3 4 5 6 N-1^");
      write_file(program.output, "earlier output^");
      Child child;
      if (way.error == ENOSPC) {
        if (testing_windows_build()) continue;  // POSIX devices
        if (const std::string skip = textio::make_device(path("full"), textio::Device::kFull);
            !skip.empty()) {
          std::cout << "skipped: " << skip << "\n";
          continue;
        }
        child.output_file = path("full").string();
      }
      const Outcome result = run(program.path, program.replies("board.brd"), Stdin::kReplies, way.out, child);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(read_file(program.output), "earlier output^");
      const std::string lead = program.name + ": write error: ";
      if (testing_windows_build()) {
        EXPECT_EQ(result.reasons.rfind(lead, 0), 0U) << result.reasons;
      } else {
        EXPECT_EQ(result.reasons, lead + std::strerror(way.error) + "\n");
      }
    }
  }
}

TEST_F(FailuresTest, DialogueThatFailsAfterAnOutputIsFinal) {
  // The last text of a run fails after the output it follows is final:
  // brdpatch's "done", brdclone's name of copy 1 after copy 2. That output
  // stays made, the rest stays as it was, and the status is 1.
  if (testing_windows_build() || testing_under_emulator()) GTEST_SKIP() << "strace on the program itself";
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  struct Case {
    const Program& program;
    std::string replies;
    int failing_write;  // of those on standard output
    std::string shown;  // what reached standard output before
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {kPrograms[0],
       "board.brd\n",
       2,
       kBrdpatchPrompt,
       {{"board.brd", "N-1 T1 1 2 3 4 5 6 ^"}, {"generated.brd", "N-1 T1 1 2 400 400 5 100 ^"}}},
      {kPrograms[1],
       "board.brd\n2\n",
       4,
       kBrdclonePrompts + "board2.brd\n",
       {{"board.brd", "N-1 T1 1 2 3 4 5 6 ^"},
        {"board1.brd", "earlier^"},
        {"board2.brd", "N-21 T1 1 2 3 4 5 6 ^"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.name);
    clear();
    write_file("board.brd", "N-1 T1 1 2 3 4 5 6 ^");
    write_file(c.program.output, "earlier^");
    const std::string console = dir().string() + ".console";
    Child child{.wrapper = {"strace", "-qq", "-o", "/dev/null", "-P", console, "-e", "trace=write", "-e",
                            "inject=write:error=EIO:when=" + std::to_string(c.failing_write)},
                .output_file = console};
    const Outcome result = run(c.program.path, c.replies, Stdin::kReplies, Stdout::kCaptured, child);
    EXPECT_EQ(textio::file_bytes(console), c.shown);
    filesystem::remove(console);
    EXPECT_EQ(result.reasons, c.program.name + ": write error: " + std::strerror(EIO) + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(snapshot(), c.files);
  }
}

TEST_F(FailuresTest, NameWithControlBytesIsQuotedInTheReason) {
  // Standard output shows the name as typed; the reason on standard error
  // shows it so that a terminal takes none of it for a command.
  struct Case {
    std::string typed;
    std::string name;    // as the program holds it
    std::string quoted;  // as the reason shows it
    bool utf8 = true;
  };
  const Case cases[] = {
      {"gone.brd", "gone.brd", "gone.brd"},
      {"\x1B[31mgone.brd", "\x1B[31mgone.brd", "'\\033[31mgone.brd'"},
      {"bell\a.brd", "bell\a.brd", "'bell\\007.brd'"},
      {"gone\r.brd", "gone.brd", "gone.brd"},  // a reply's CR is dropped, as the console does
      {"csi\x9B"
       "2J.brd",
       "csi\x9B"
       "2J.brd",
       "'csi\\2332J.brd'", false},
      {"Platine_\xFC.brd", "Platine_\xFC.brd", "'Platine_\\374.brd'", false},
      // A name that would read as more than a name.
      {"gone.brd ", "gone.brd ", "'gone.brd '"},
      {" gone.brd", " gone.brd", "' gone.brd'"},
      {"x: Permission denied.brd", "x: Permission denied.brd", "'x: Permission denied.brd'"},
  };
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(program.name + ", " + testing::PrintToString(c.typed));
      // Windows reads a reply that is no UTF-8 in the console's code page.
      if (!c.utf8 && testing_windows_build()) continue;
      const Outcome result = run(program.path, program.replies(c.typed));
      std::string copy;  // a '1' before each '.'
      for (const char ch : c.name) copy += ch == '.' ? std::string("1.") : std::string(1, ch);
      EXPECT_EQ(result.console, program.prompts(copy) + "\ncould not open source file");
      const std::string lead = program.name + ": " + c.quoted + ": ";
      EXPECT_EQ(result.reasons.rfind(lead, 0), 0U) << result.reasons;
      EXPECT_EQ(result.reasons.find('\x1B'), std::string::npos);
    }
  }
}

TEST_F(FailuresTest, ReasonStartsALineOfItsOwnWhereBothStreamsMeet) {
  // As 2>&1 puts them: into one file, and into one pipe.
  for (const Program& program : kPrograms) {
    for (const Stdout out : {Stdout::kCaptured, Stdout::kPipe}) {
      SCOPED_TRACE(program.name + (out == Stdout::kPipe ? ", pipe" : ", file"));
      // Windows cannot tell whether two pipes are one, and wine gives no
      // file's identity through a handle that was opened for writing alone.
      if (testing_windows_build()) continue;
      const Outcome result =
          run(program.path, program.replies("a.brd"), Stdin::kReplies, out, Child{.errors_to_output = true});
      const std::string reason = program.name + ": a.brd: ";
      const std::string before = program.prompts("a1.brd") + "\ncould not open source file\n" + reason;
      EXPECT_EQ(result.console.substr(0, before.size()), before);
      EXPECT_EQ(result.console.back(), '\n');
      EXPECT_EQ(result.status, 1);
    }
  }
}

TEST_P(EachProgram, AllocationThatFailsAtAnyPointReplacesNothing) {
  // Each allocation of a run in turn fails, as a heap that runs out there
  // would: the blocks, and the small ones once the hidden file is there (the
  // earlier output's attribute names and values). The run succeeds, or says
  // so and leaves the folder as it was, with no hidden file.
#ifndef FAIL_ALLOCATION_PATH
  GTEST_SKIP() << "the sanitizers' allocator takes the place of the C library's";
#else
  const Program& program = GetParam();
  if (testing_windows_build() || testing_under_emulator())
    GTEST_SKIP() << "the library is this machine's own";
  // A run as another user than the build's may find the library below a
  // folder that it may not enter.
  if (access(FAIL_ALLOCATION_PATH, R_OK) != 0) GTEST_SKIP() << "cannot read " << FAIL_ALLOCATION_PATH;
  const std::string preload = std::string("LD_PRELOAD=") + FAIL_ALLOCATION_PATH;
  // In the run's folder, which a run as a plain user may write; read and
  // removed at once.
  const std::string counted = path("allocations").string();
  const auto run_failing = [&](std::vector<std::string> environment) {
    clear();
    write_file("board.brd", "T1 1 2 3 4 5 6 N-\r\n^\r\n");
    write_file(program.output, "earlier output^");
    const std::string output = path(program.output).string();
    setxattr(output.c_str(), "user.note", "kept", 4, 0);
    environment.push_back(preload);
    return run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
               Child{.environment = environment});
  };
  ASSERT_EQ(run_failing({"COUNT_ALLOCATIONS=" + counted}).status, 0);
  long allocations = 0;
  std::ifstream(counted) >> allocations;
  std::filesystem::remove(counted);
  ASSERT_GT(allocations, 3);
  int failures = 0;
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    // The run's own end, or a call that needed memory (opening the board,
    // say), told as such.
    if (replaced_or_left(run_failing({"FAIL_ALLOCATION=" + std::to_string(n)}),
                         {program.name + ": out of memory\n",
                          program.name + ": board.brd: " + std::strerror(ENOMEM) + "\n"}))
      ++failures;
  }
  EXPECT_GT(failures, 0);

#endif
}

TEST_P(EachProgram, MemoryThatRunsOutAtAnyPointReplacesNothing) {
  // Address-space limits on either side of the least that a run needs, a
  // page apart, so that memory runs out at each allocation in turn: the run
  // either succeeds, or says so and leaves the folder as it was.
  const Program& program = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer takes more address space than any limit here";
#endif
  if (testing_windows_build() || testing_under_emulator()) GTEST_SKIP() << "the limit is this machine's own";
  constexpr long kPage = 4096;
  // LF line ends, a block and more: each block is rewritten into a space of its own.
  std::string board;
  while (board.size() < std::size_t{600} * 1024) board += "T1 1 2 3 4 5 6 N-\n";
  board += "^\n";
  const auto run_within = [&](long limit) {
    clear();
    write_file("board.brd", board);
    write_file(program.output, "earlier output^");
    return run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
               Child{.address_space_limit = limit});
  };
  // The least limit, to a page, under which a run succeeds.
  long fails = kPage * 16;
  long works = kPage * 1024 * 1024;
  ASSERT_EQ(run_within(works).status, 0);
  while (works - fails > kPage) {
    const long middle = (fails + works) / 2 / kPage * kPage;
    (run_within(middle).status == 0 ? works : fails) = middle;
  }
  int failures = 0;
  for (long limit = works - 64 * kPage; limit <= works + 16 * kPage; limit += kPage) {
    SCOPED_TRACE(limit);
    if (replaced_or_left(run_within(limit), {program.name + ": out of memory\n"})) ++failures;
  }
  EXPECT_GT(failures, 0);
}

TEST_P(EachProgram, RunThatSucceedsWritesNothingToStandardError) {
  const Program& program = GetParam();
  for (const std::string board : {"T1 1 2 3 4 5 6 N-1^", "T1 1 2 3 4 5 6\r\nN-1\r\n^\r\n", "T1\nN-1\n^\n"}) {
    write_file("board.brd", board);
    SCOPED_TRACE(program.name + ", " + testing::PrintToString(board));
    const Outcome result = run(program.path, program.replies("board.brd"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.reasons, "");
  }
}

TEST_P(EachProgram, LoneCrsDroppedAreToldOnceARun) {
  // The lines that lone CRs ended run together in the output: a run that
  // makes one says so once, however many copies it makes, and succeeds.
  const Program& program = GetParam();
  write_file("board.brd", "T1 1 2 3 4 5 6 a\rN-1 next line\r^\r");
  const std::string note =
      ": board.brd: its lone CRs were dropped, and the lines that they ended run together\n";
  const bool clone = program.name == "brdclone";
  const Outcome result = run(program.path, clone ? "board.brd\n3\n" : "board.brd\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.reasons, program.name + note);
  EXPECT_EQ(read_file(clone ? "board2.brd" : "generated.brd"),
            clone ? "T1 1 2 3 4 5 6 aN-21 next line^" : "T1 1 2 400 400 5 100 aN-1 next line^");
}

}  // namespace
}  // namespace brdtest
