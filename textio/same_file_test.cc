#include "textio/same_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace textio {
namespace {

namespace fs = std::filesystem;

TEST(SameFileTest, ComparesFilesNotNames) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("same_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir);
  const fs::path a = dir / "a.brd";
  const fs::path b = dir / "b.brd";
  std::ofstream(a) << "a";
  std::ofstream(b) << "a";

  EXPECT_TRUE(same_file(a.string(), a.string()));
  EXPECT_TRUE(same_file(a.string(), (dir / "." / "a.brd").string()));
  EXPECT_FALSE(same_file(a.string(), b.string()));  // equal content is not the same file
  EXPECT_FALSE(same_file(a.string(), (dir / "missing.brd").string()));

  std::error_code error;
  fs::create_symlink(a, dir / "soft.brd", error);
  if (!error) {
    EXPECT_TRUE(same_file(a.string(), (dir / "soft.brd").string()));
  }
  fs::create_hard_link(a, dir / "hard.brd", error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_TRUE(same_file((dir / "hard.brd").string(), a.string()));

  fs::remove_all(dir);
}

}  // namespace
}  // namespace textio
