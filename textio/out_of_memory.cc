// The end of a run whose memory has run out (textio/block.h): above the
// allocator, since it removes the hidden file of the output being written.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "textio/block.h"
#include "textio/output_file.h"

namespace textio {

namespace {

std::string_view program_name;

}  // namespace

void set_program_name(std::string_view program) { program_name = program; }

void out_of_memory() {
  remove_pending_hidden_files();
  // No memory to build a line in: the parts are written one after the other.
  if (!program_name.empty()) {
    std::fwrite(program_name.data(), 1, program_name.size(), stderr);
    std::fputs(": ", stderr);
  }
  std::fputs("out of memory\n", stderr);
  std::_Exit(1);
}

}  // namespace textio
