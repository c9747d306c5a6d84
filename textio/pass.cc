/*
 * Frames one run of a filter: the constructor opens source and output, the caller filters between
 * them, and end() settles the output and reports. The output's optional stays filled only if both
 * files opened, and end() dereferences both optionals, so it needs is_open() to be true.
 */
#include "textio/pass.h"

#include "textio/same_file.h"

namespace textio {

Pass::Pass(const Bytes& source_name, const Bytes& dest_name, Console& console, const PassTexts& texts)
    : source_name_(source_name), dest_name_(dest_name), console_(console), texts_(texts) {
  if (source_name.empty()) {
    fail(texts.cannot_open_source, source_name, {.text = kNoName});
    return;
  }
  source_.emplace(source_name);
  if (!source_->is_open()) {
    fail(texts.cannot_open_source, source_name, source_->failure());
    return;
  }
  if (source_->failed()) {
    fail(texts.cannot_read_source, source_name, source_->failure());
    return;
  }
  // Compared before the output is opened, so that a source named as its own output is left alone.
  if (same_file(source_name, dest_name)) {
    source_->close();
    fail(texts.same_file, source_name, {.text = kIsTheOutput});
    return;
  }
  dest_.emplace(dest_name);
  if (!dest_->is_open()) {
    source_->close();
    // Copied out first, as reset() destroys the stream; the reset makes is_open() false.
    const Reason why = dest_->failure();
    dest_.reset();
    fail(texts.cannot_open_dest, dest_name, why);
  }
}

bool Pass::end(bool finished) {
  SourceStream& source = *source_;
  DestStream& dest = *dest_;
  source.close();
  const bool read = !source.failed();
  // Taken before discard(), so a write failure is reported even when the filter did not finish.
  bool written = !dest.failed();
  if (read && finished) {
    written = dest.close();
  } else {
    dest.discard();
  }
  if (!read) {
    fail(texts_.cannot_read_source, source_name_, source.failure());
  } else if (!finished) {
    fail(texts_.unfinished, source_name_, {.text = kNoEndMarker});
  }
  if (!written) fail(texts_.cannot_write_dest, dest_name_, dest.failure());
  // The run succeeds all the same; standard output says nothing of it.
  if (written && !dest.not_kept().empty()) console_.explain(texts_.program, dest_name_, dest.not_kept());
  return read && finished && written;
}

void Pass::fail(std::string_view message, std::string_view subject, const Reason& reason) {
  console_.write(message);
  console_.explain(texts_.program, subject, reason);
}

}  // namespace textio
