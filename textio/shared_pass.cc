/*
 * Opens one source and several outputs for a single read, then settles the outputs one by one. The
 * constructor gives each name it takes either a place in outputs_ or a failure kept for later, and
 * stops at the first it cannot take. finish() must come between the filter and end(), which goes
 * by the failure flags as they stand once everything is written.
 */
#include "textio/shared_pass.h"

#include <algorithm>
#include <cerrno>

#include "textio/same_file.h"

namespace textio {

namespace {

// An output that could not be opened for want of a handle while others are
// open is opened again once they are closed.
bool out_of_handles(const Reason& why) {
  if (!why.text.empty()) return false;
#ifdef _WIN32
  return why.code == 4;  // ERROR_TOO_MANY_OPEN_FILES, without windows.h
#else
  return why.code == EMFILE || why.code == ENFILE;
#endif
}

}  // namespace

SharedPass::SharedPass(const Bytes& source_name, std::span<const Bytes> dest_names,
                       std::span<const unsigned char> own, Console& console, const PassTexts& texts,
                       FolderSyncs& syncs)
    : console_(console),
      texts_(texts),
      source_name_(source_name),
      taken_outputs_(std::min(dest_names.size(), kMost)),
      outputs_(std::min(dest_names.size(), kMostOutputsAtOnce)) {
  const std::size_t count = taken_outputs_.size();
  // A source that cannot be read fails every output, and none is opened.
  if (const SourceRefusal refused = open_source(source_name, source_, texts); !refused.reason.empty()) {
    for (; taken_ < count; ++taken_) {
      taken_outputs_[taken_] = {.name = &dest_names[taken_],
                                .message = refused.message,
                                .subject = source_name.view(),
                                .reason = refused.reason};
    }
    return;
  }
  // With a FIFO as source and the names A, the source itself, B: A is opened, the source's name is
  // taken as a failure, and B ends the loop, so taken_ is 2.
  const std::size_t most_open = source_->is_plain_file() ? outputs_.size() : 1;
  const FileLookedAt source_file(source_name);
  for (; taken_ < count; ++taken_) {
    const Bytes& name = dest_names[taken_];
    Taken& taken = taken_outputs_[taken_];
    taken.name = &name;
    if (source_file.is(name)) {
      taken = {.name = &name,
               .message = texts.same_file,
               .subject = source_name.view(),
               .reason = {.text = kIsTheOutput}};
      continue;
    }
    if (open_ == most_open) break;
    SharedOutput& output = outputs_[open_];
    output.file.emplace(name, OutputOptions{.hidden_only = true, .syncs = &syncs});
    // Breaking off leaves taken_ at this name, so it is not counted as taken. With no other output
    // open, a want of handles is a failure to show instead, as closing others could not cure it.
    if (output.file->would_be_in_place() || (open_ > 0 && out_of_handles(output.file->failure()))) {
      output.file.reset();
      break;
    }
    if (!output.file->is_open()) {
      taken = {.name = &name,
               .message = texts.cannot_open_dest,
               .subject = name.view(),
               .reason = output.file->failure()};
      output.file.reset();
      continue;
    }
    // Values are packed by place, not by name: if output 0 failed to open, own[1] goes to
    // values_[0].
    output.own = values_[open_] = own[taken_];
    taken.shared = open_++;
  }
  if (open_ == 0) {
    source_->close();
    return;
  }
  dest_.emplace(outputs_.first(open_), output_block_for(*source_));
  source_->end_when(dest_->failed_flag());
}

std::size_t SharedPass::through_first_written() const {
  std::size_t i = 0;
  while (i < taken_ && taken_outputs_[i].shared == kNone) ++i;
  // If outputs 0 and 1 failed and 2 is written, this is 3; if none is written, i is already taken_
  // and the minimum keeps it there.
  return std::min(i + 1, taken_);
}

void SharedPass::finish() {
  source_->close();
  if (dest_) dest_->close();
}

bool SharedPass::end(std::size_t i) {
  const Taken& taken = taken_outputs_[i];
  if (taken.shared == kNone) {
    show_failure(console_, taken.message, taken.subject, taken.reason);
    return false;
  }
  OutputFile& file = *outputs_[taken.shared].file;
  // A failed source or console gives up every output still to be ended, a failed output only
  // itself.
  const bool made = !source_->failed() && !outputs_[taken.shared].failed && !console_.failed();
  if (made) {
    file.commit();
  } else {
    file.discard();
  }
  const bool done =
      tell_end({.console = console_, .texts = texts_, .source_name = source_name_, .dest_name = *taken.name},
               *source_, file, true);
  // The file goes only after tell_end() has used it, and a written output can be ended just once.
  outputs_[taken.shared].file.reset();
  return done;
}

}  // namespace textio
