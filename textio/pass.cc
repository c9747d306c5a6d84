#include "textio/pass.h"

#include <algorithm>

#include "textio/same_file.h"

namespace textio {

Pass::Pass(const Bytes& source_name, const Bytes& dest_name, Console& console, const PassTexts& texts,
           const OutputOptions& options)
    : source_name_(source_name), dest_name_(dest_name), console_(console), texts_(texts) {
  if (source_name.empty()) {
    show_failure(console, texts.cannot_open_source, source_name, {.text = kNoName});
    return;
  }
  source_.emplace(source_name);
  if (!source_->is_open()) {
    show_failure(console, texts.cannot_open_source, source_name, source_->failure());
    return;
  }
  if (source_->failed()) {
    show_failure(console, texts.cannot_read_source, source_name, source_->failure());
    return;
  }
  if (same_file(source_name, dest_name)) {
    source_->close();
    show_failure(console, texts.same_file, source_name, {.text = kIsTheOutput});
    return;
  }
  // A block the size of a small source's output: CR LF line ends where it
  // had LF, and a little more.
  dest_.emplace(dest_name, std::min(kBlockSize, 2 * source_->block_size() + DestStream::kMinBlock), options);
  if (!dest_->is_open()) {
    source_->close();
    const Reason why = dest_->failure();
    dest_.reset();
    show_failure(console, texts.cannot_open_dest, dest_name, why);
    return;
  }
  source_->end_when(dest_->failed_flag());
}

bool Pass::end(bool finished) {
  SourceStream& source = *source_;
  DestStream& dest = *dest_;
  source.close();
  // A dialogue that cannot be written has said so already: a run that shows
  // nothing of what it did replaces nothing.
  const bool made = !source.failed() && !dest.failed() && !console_.failed() && finished;
  if (made) {
    dest.close();
  } else {
    dest.discard();
  }
  return tell_end(
      {.console = console_, .texts = texts_, .source_name = source_name_, .dest_name = dest_name_}, source,
      dest, finished);
}

void show_failure(Console& console, std::string_view message, std::string_view subject,
                  const Reason& reason) {
  console.write(message);
  console.explain(subject, reason);
}

}  // namespace textio
