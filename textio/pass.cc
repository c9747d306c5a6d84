/*
 * Runs a pass's start and end around the filter. The constructor leaves `dest_` set only when both
 * files opened, which is what is_open() reports; the filter then moves the bytes, and end() makes
 * the output final or drops it before tell_end() reports.
 */
#include "textio/pass.h"

#include "textio/same_file.h"

namespace textio {

Pass::Pass(const Bytes& source_name, const Bytes& dest_name, Console& console, const PassTexts& texts,
           const OutputOptions& options)
    : source_name_(source_name), dest_name_(dest_name), console_(console), texts_(texts) {
  if (const SourceRefusal refused = open_source(source_name, source_, texts); !refused.reason.empty()) {
    show_failure(console, refused.message, source_name, refused.reason);
    return;
  }
  // Checked before the output is opened, so a refusal leaves that name untouched.
  if (same_file(source_name, dest_name)) {
    source_->close();
    show_failure(console, texts.same_file, source_name, {.text = kIsTheOutput});
    return;
  }
  dest_.emplace(dest_name, output_block_for(*source_), options);
  if (!dest_->is_open()) {
    source_->close();
    // Taken before reset() destroys the stream it is asked of.
    const Reason why = dest_->failure();
    dest_.reset();
    show_failure(console, texts.cannot_open_dest, dest_name, why);
    return;
  }
  // A failed write thus ends the source too, even an endless one.
  source_->end_when(dest_->failed_flag());
}

// An empty reason means success; on a failed open or read, `source` still holds the stream.
SourceRefusal open_source(const Bytes& name, std::optional<SourceStream>& source, const PassTexts& texts) {
  if (name.empty()) return {.message = texts.cannot_open_source, .reason = {.text = kNoName}};
  source.emplace(name);
  if (!source->is_open()) return {.message = texts.cannot_open_source, .reason = source->failure()};
  if (source->failed()) return {.message = texts.cannot_read_source, .reason = source->failure()};
  return {};
}

// Needs is_open(): both optionals are dereferenced unchecked.
bool Pass::end(bool finished) {
  SourceStream& source = *source_;
  DestStream& dest = *dest_;
  source.close();
  // A dialogue that cannot be written has said so already: a run that shows
  // nothing of what it did replaces nothing.
  const bool made = !source.failed() && !dest.failed() && !console_.failed() && finished;
  if (made) {
    // This can still fail, so tell_end() asks the output itself, not `made`.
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
