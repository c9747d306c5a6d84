/*
 * Checks how a Console reads replies by line and by character, writes texts, reports errors and
 * decides whether to hold its window open. The reading tests and the plain write test run over
 * temporary files: replies are stored before the console reads them, and its output is read back
 * afterwards. The error tests build a Console directly, because they need to choose the error
 * stream as well. The window rule is a function of plain values, so its test needs no console.
 */
#include "textio/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "testing/devices.h"
#include "testing/temp_folder.h"

namespace textio {
namespace {

// All that `file` holds.
std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // The int keeps a 0xFF byte, read as 255, distinct from EOF; a char could confuse the two.
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) text.push_back(static_cast<char>(c));
  return text;
}

// A console whose input holds `replies` and whose output can be read back.
class ScriptedConsole {
 public:
  explicit ScriptedConsole(const std::string& replies) : in_(std::tmpfile()), out_(std::tmpfile()) {
    std::fwrite(replies.data(), 1, replies.size(), in_);
    // Writing left the position at the end, so without this the console would find no replies.
    std::rewind(in_);
  }
  ~ScriptedConsole() {
    std::fclose(in_);
    std::fclose(out_);
  }
  // A copy would hold the same two streams and close them a second time.
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  Console& console() { return console_; }

  std::string output() { return contents(out_); }

 private:
  std::FILE* in_;
  std::FILE* out_;
  // Stays declared after in_ and out_: members are initialised in declaration order, and this one
  // is built from both.
  Console console_{"brdtest", in_, out_};
};

TEST(ConsoleTest, ReadLine) {
  struct Case {
    std::string replies;
    std::string first;
    std::string second;
  };
  // The Ctrl-Z literal is split because c and d are hex digits and would extend the \x1A escape.
  // The explicit lengths keep the NUL, where a plain literal would end the string.
  const Case cases[] = {
      {"board.brd\nnext\n", "board.brd", "next"},
      {"board.brd\r\nnext\r\n", "board.brd", "next"},  // CRs are dropped
      {"\n\n", "", ""},
      {"cut short", "cut short", ""},  // a reply ended by the end of input
      {"", "", ""},                    // no reply at all
      {"ab\x1A"
       "cd\nef\n",
       "ab", ""},  // Ctrl-Z ends standard input for good
      {std::string("a\0b\n", 4), std::string("a\0b", 3), ""},
  };
  for (const Case& c : cases) {
    ScriptedConsole scripted(c.replies);
    EXPECT_EQ(scripted.console().read_line().view(), c.first) << c.replies;
    // An empty view stands for an empty line and for the end of input alike.
    EXPECT_EQ(scripted.console().read_line().view(), c.second) << c.replies;
  }
}

TEST(ConsoleTest, ReadCharLeavesTheRestOfTheLine) {
  ScriptedConsole scripted("12\nname\n");
  EXPECT_EQ(scripted.console().read_char(), '1');
  // The character already taken is not given again: of "12" only "2" is left, and its line feed is
  // consumed too, so the next character is the n of "name".
  EXPECT_EQ(scripted.console().read_line().view(), "2");
  EXPECT_EQ(scripted.console().read_char(), 'n');
}

TEST(ConsoleTest, ReadCharAtTheEnd) {
  ScriptedConsole scripted(
      "\x1A"
      "3\n");
  EXPECT_EQ(scripted.console().read_char(), Console::kEnd);
  // The end value stored in a signed 8-bit character is -1.
  EXPECT_EQ(static_cast<signed char>(scripted.console().read_char()), -1);
}

TEST(ConsoleTest, ReadCharGivesHighBytesUnsigned) {
  ScriptedConsole scripted("\xC3");
  // As a signed char this byte would be -61 instead of 195.
  EXPECT_EQ(scripted.console().read_char(), 0xC3);
}

TEST(ConsoleTest, WriteIsShownAsWritten) {
  ScriptedConsole scripted("");
  scripted.console().write("enter file name: ");
  scripted.console().write("\ncould not open source file");
  EXPECT_EQ(scripted.output(), "enter file name: \ncould not open source file");
  EXPECT_FALSE(scripted.console().failed());
}

TEST(ConsoleTest, FailedWriteIsSaidOnceAndRemembered) {
  const TempFolder folder;
  const std::string device = folder.path("full");
  if (const std::string skip = make_device(device, Device::kFull); !skip.empty()) GTEST_SKIP() << skip;
  std::FILE* full = std::fopen(device.c_str(), "w");
  ASSERT_NE(full, nullptr);
  std::FILE* err = std::tmpfile();
  {
    Console console("brdtest", stdin, full, err);
    console.write("enter file name: ");
    // The failure must show right after the write, so the text cannot just wait in the stream's
    // buffer.
    EXPECT_TRUE(console.failed());
    console.write("done : ........");
    EXPECT_TRUE(console.failed());
  }
  // The whole content is compared, so a second message from the later write would fail the test.
  EXPECT_EQ(contents(err), std::string("brdtest: write error: ") + std::strerror(ENOSPC) + "\n");
  std::fclose(err);
  std::fclose(full);
}

TEST(ConsoleTest, ReasonStartsALineWhereBothStreamsMeet) {
  // Standard output and standard error to one file, and to two.
  for (const bool one_file : {true, false}) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = one_file ? out : std::tmpfile();
    {
      Console console("brdtest", stdin, out, err);
      console.write("enter file name: \ncould not open source file");
      // The text before this ends without a line feed, so a shared file needs one ahead of the
      // reason, while separate files get none.
      console.explain("a", {.code = ENOENT});
      console.write("next");
    }
    const std::string reason = std::string("brdtest: a: ") + std::strerror(ENOENT) + "\n";
    if (one_file) {
      EXPECT_EQ(contents(out), "enter file name: \ncould not open source file\n" + reason + "next");
    } else {
      EXPECT_EQ(contents(out), "enter file name: \ncould not open source filenext");
      EXPECT_EQ(contents(err), reason);
      // With one file, err is the same stream as out, which is closed below.
      std::fclose(err);
    }
    std::fclose(out);
  }
}

TEST(ConsoleTest, KeepsWindowOpenOnlyForAWindowOfItsOwn) {
  struct Case {
    unsigned processes;
    bool input_is_console;
    bool output_is_console;
    bool keeps_open;
  };
  const Case cases[] = {
      {1, true, true, true},                               // started by a double-click
      {2, true, true, false},                              // started from a console window or a script
      {3, true, true, false},   {0, false, false, false},  // no console at all
      {1, false, true, false},                             // input redirected
      {1, true, false, false},                             // output redirected
      {1, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keeps_window_open(c.processes, c.input_is_console, c.output_is_console), c.keeps_open)
        << c.processes << " " << c.input_is_console << " " << c.output_is_console;
  }
}

}  // namespace
}  // namespace textio
