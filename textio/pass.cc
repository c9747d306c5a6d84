#include "textio/pass.h"

#include <algorithm>

#include "textio/same_file.h"

namespace textio {

Pass::Pass(const Bytes &source_name, const Bytes &dest_name, Console &console,
           const PassTexts &texts, const OutputOptions &options)
    : source_name_(source_name), dest_name_(dest_name), console_(console),
      texts_(texts) {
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
  if (same_file(source_name, dest_name)) {
    source_->close();
    fail(texts.same_file, source_name, {.text = kIsTheOutput});
    return;
  }
  // A block the size of a small source's output: CR LF line ends where it
  // had LF, and a little more.
  dest_.emplace(
      dest_name,
      std::min(kBlockSize, 2 * source_->block_size() + DestStream::kMinBlock),
      options);
  if (!dest_->is_open()) {
    source_->close();
    const Reason why = dest_->failure();
    dest_.reset();
    fail(texts.cannot_open_dest, dest_name, why);
    return;
  }
  source_->end_when(dest_->failed_flag());
}

bool Pass::end(bool finished) {
  SourceStream &source = *source_;
  DestStream &dest = *dest_;
  source.close();
  const bool read = !source.failed();
  // A dialogue that cannot be written has said so already: a run that shows
  // nothing of what it did replaces nothing.
  const bool shown = !console_.failed();
  bool written = !dest.failed();
  if (read && written && shown && finished) {
    written = dest.close();
  } else {
    dest.discard();
  }
  // The first failure tells why; a write that failed ends the pass before the
  // source does (an endless one, say), so it is the one told.
  if (!written) {
    fail(texts_.cannot_write_dest, dest_name_, dest.failure());
  } else if (!read) {
    fail(texts_.cannot_read_source, source_name_, source.failure());
  } else if (!finished && shown) {
    fail(texts_.unfinished, source_name_,
         {.text = source.ended_at_ctrl_z() ? texts_.ended_at_ctrl_z
                                           : texts_.ended_early});
  }
  if (!dest.left_behind().empty())
    console_.explain(dest_name_, dest.left_behind());
  // The run succeeds all the same; standard output says nothing of it.
  const bool done = read && written && shown && finished;
  if (done) {
    for (const Reason &part : dest.not_kept())
      console_.explain(dest_name_, part);
  }
  // The output is in place, but its name may not outlive a crash: the run
  // does not end as though it would.
  if (done && !dest.unsynced().empty()) {
    console_.explain(dest_name_, dest.unsynced());
    return false;
  }
  // The bytes are the text mode's, but the user may not know that the line
  // structure of a board with lone CR line ends is gone.
  if (done && source.dropped_lone_cr())
    console_.explain_once(source_name_, {.text = kLoneCrsDropped});
  return done;
}

void Pass::fail(std::string_view message, std::string_view subject,
                const Reason &reason) {
  console_.write(message);
  console_.explain(subject, reason);
}

} // namespace textio
