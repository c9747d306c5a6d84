// The example board in examples/ gives exactly the committed outputs that the
// README shows.
#include <filesystem>
#include <string>

#include "testing/files.h"
#include "tests/harness.h"

namespace brdtest {
namespace {

const std::filesystem::path kExamples = EXAMPLES_DIR;

// Names a missing example in the failure; EXPECT_TRUE does not return, so the read below is still
// tried.
std::string example_file(const std::filesystem::path& name) {
  EXPECT_TRUE(std::filesystem::exists(kExamples / name)) << name;
  return textio::file_bytes(kExamples / name);
}

class ExamplesTest : public ProgramTest {
 protected:
  // The programs read a copy of the board and write beside it, so the committed examples stay as
  // they are.
  void SetUp() override {
    ProgramTest::SetUp();
    write_file("example.brd", example_file("example.brd"));
  }
};

TEST_F(ExamplesTest, Brdpatch) {
  // The single reply is the source name; the output name is fixed.
  const Outcome result = run(BRDPATCH_PATH, "example.brd\n");
  EXPECT_EQ(result.console, kBrdpatchPrompt + kBrdpatchDone);
  EXPECT_EQ(read_file("generated.brd"), example_file("expected/generated.brd"));
}

TEST_F(ExamplesTest, Brdclone) {
  // The reply 2 asks for copies 2 and then 1, so example2.brd is named first on the console.
  const Outcome result = run(BRDCLONE_PATH, "example.brd\n2\n");
  EXPECT_EQ(result.console, kBrdclonePrompts + "example2.brd\nexample1.brd\n");
  EXPECT_EQ(read_file("example2.brd"), example_file("expected/example2.brd"));
  EXPECT_EQ(read_file("example1.brd"), example_file("expected/example1.brd"));
}

}  // namespace
}  // namespace brdtest
