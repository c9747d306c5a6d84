// brdpatch: asks for a board file and writes "generated.brd", a copy of it up
// to its end marker "^" in which every T record has its third and fourth runs
// replaced by 400 and its sixth by 100.
#include <string>

#include "rewriter/patch.h"
#include "textio/console.h"
#include "textio/dest_stream.h"
#include "textio/same_file.h"
#include "textio/source_stream.h"

namespace {

const std::string kDestName = "generated.brd";

}  // namespace

int main() {
  textio::Console console;
  console.write("enter file name: ");
  const std::string name = console.read_line();

  textio::SourceStream fs(name);
  if (!fs.is_open()) {
    console.write("\ncould not open source file");
    return 1;
  }
  if (fs.failed()) {
    console.write("\ncould not read source file");
    return 1;
  }
  // Opening the output would cut the source to nothing before it is read.
  if (textio::same_file(name, kDestName)) {
    fs.close();
    console.write("\nsource and dest are the same file");
    return 1;
  }
  textio::DestStream fd(kDestName);
  if (!fd.is_open()) {
    fs.close();
    console.write("\ncould not open dest file");
    return 1;
  }

  const bool marker_met = brdpatch::patch_board(fs, fd);
  fs.close();
  const bool written = fd.close();

  bool ok = true;
  if (fs.failed()) {
    console.write("\ncould not read source file");
    ok = false;
  } else if (!marker_met) {
    console.write("\nno end marker in source file");
    ok = false;
  }
  if (!written) {
    console.write("\ncould not write dest file");
    ok = false;
  }
  if (ok) console.write("done : ........");
  return ok && !console.failed() ? 0 : 1;
}
