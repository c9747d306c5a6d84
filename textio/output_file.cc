// What OutputFile does the same way on every platform: the plan's dispatch,
// the fall back to writing in place, the write loop and the record of the
// first failure. Each platform's own calls are in output_file_linux.cc and
// output_file_windows.cc.
#include "textio/output_file.h"

#include "textio/pending_hidden_file.h"

namespace textio {

OutputFile::OutputFile(const Bytes& name, const OutputOptions& options) : options_(options) {
  const OutputPlan plan = keep_target(name);
  if (plan == OutputPlan::kRefuse) return;
  if (plan == OutputPlan::kInPlace) {
    open_in_place(name);
    return;
  }
  name_ = &name;
  install_handlers();
  const HandlerHeld held;
  const SystemError error = open_hidden();
  if (is_open()) return;
  // Only a folder that may not be written is written into in place. Any
  // other failure (a full disk, no inode left, too many open files, a name
  // too long) would fail there as well, after cutting the earlier file.
  if (folder_refused(error)) {
    open_in_place(name);
  } else {
    failure_.code = error;
  }
}

void OutputFile::open_in_place(const Bytes& name) {
  if (options_.hidden_only) {
    would_be_in_place_ = true;
    return;
  }
  in_place_ = true;
  replaces_ = false;
  if (!open_itself(name)) record_failure();
}

bool OutputFile::record_failure() {
  // The first failure tells why; what fails after it follows from it.
  if (failure_.empty()) failure_.code = last_system_error();
  return false;
}

bool OutputFile::write(const unsigned char* data, std::size_t n) {
  while (n > 0) {
    const long long written = write_some(data, n);
    if (written < 0) return record_failure();
    if (written == 0) {
      failure_.text = "the system wrote nothing";
      return false;
    }
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

void OutputFile::discard() {
  close_file();
  if (hidden_.empty()) return;
  const HandlerHeld held;
  remove_hidden();
  drop_pending_hidden_file(hidden_.c_str());
  hidden_.clear();
}

}  // namespace textio
