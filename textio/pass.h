// One pass from a source file to an output file: how both programs open the
// two files, end the pass, and say what went wrong.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "textio/bytes.h"
#include "textio/console.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace textio {

// What a program shows when a pass fails: a message on standard output, and
// its reason on standard error.
struct PassTexts {
  std::string_view cannot_open_source;
  std::string_view cannot_read_source;  // the source is open, but a read of it failed
  std::string_view same_file;           // the output would take the place of the source
  std::string_view cannot_open_dest;
  std::string_view unfinished;  // the source ended before the filter was done
  std::string_view cannot_write_dest;
  // Why it was unfinished: the file ended, or a Ctrl-Z ended its text.
  std::string_view ended_early;
  std::string_view ended_at_ctrl_z;
};

// The reasons of the program's own, where no system call failed.
inline constexpr std::string_view kNoName = "no file name given";
inline constexpr std::string_view kIsTheOutput = "the output would take its place";
// Not a failure: said once a run, after an output made from such a source.
inline constexpr std::string_view kLoneCrsDropped =
    "its lone CRs were dropped, and the lines that they ended run together";

// Opens the source, then the output, each once and in this order; where one
// cannot be opened, shows why and opens nothing more. Then the filter runs
// over source() and dest(), and end() ends the pass.
class Pass {
 public:
  // The output is opened with `options`.
  Pass(const Bytes& source_name, const Bytes& dest_name, Console& console, const PassTexts& texts,
       const OutputOptions& options = {});
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  // Both files are open.
  bool is_open() const { return dest_.has_value(); }
  SourceStream& source() { return *source_; }
  DestStream& dest() { return *dest_; }

  // Closes the source, then makes the output final when the whole source was
  // read, every write succeeded, the dialogue could be written and
  // `finished` (the filter met its end, where it has one); otherwise drops
  // the output, and an earlier file of its name stays as it was. Shows what
  // went wrong, and once a run that a source's lone CRs were dropped. True
  // when nothing went wrong; false too, with the output in place, when its
  // folder could not be synced.
  bool end(bool finished);

 private:
  const Bytes& source_name_;
  const Bytes& dest_name_;
  Console& console_;
  const PassTexts& texts_;
  std::optional<SourceStream> source_;
  std::optional<DestStream> dest_;
};

// Why a pass cannot read its source: the message to show, and its reason.
struct SourceRefusal {
  std::string_view message;
  Reason reason;  // empty when the source can be read
};

// Opens the source `name` into `source`, and says why a pass cannot read it.
SourceRefusal open_source(const Bytes& name, std::optional<SourceStream>& source, const PassTexts& texts);

// The block of the output made from `source`: the size of a small source's
// output, with CR LF line ends where it had LF, and a little more.
inline std::size_t output_block_for(const SourceStream& source) {
  return std::min(kBlockSize, 2 * source.block_size() + DestStream::kMinBlock);
}

// Shows `message` and, on standard error, `subject` and `reason`.
void show_failure(Console& console, std::string_view message, std::string_view subject, const Reason& reason);

// Where a pass ends and what it tells.
struct PassPlace {
  Console& console;
  const PassTexts& texts;
  const Bytes& source_name;
  const Bytes& dest_name;
};

// Tells how a pass from `source`, closed, to `output` (a DestStream or an
// OutputFile, made final or given up) ended, as Pass::end() tells it; true
// when the output was made.
template <class Output>
bool tell_end(const PassPlace& place, const SourceStream& source, const Output& output, bool finished) {
  const bool read = !source.failed();
  const bool written = output.failure().empty();
  const bool shown = !place.console.failed();
  // The first failure tells why; a write that failed ends the pass before the
  // source does (an endless one, say), so it is the one told.
  if (!written) {
    show_failure(place.console, place.texts.cannot_write_dest, place.dest_name, output.failure());
  } else if (!read) {
    show_failure(place.console, place.texts.cannot_read_source, place.source_name, source.failure());
  } else if (!finished && shown) {
    show_failure(place.console, place.texts.unfinished, place.source_name,
                 {.text = source.ended_at_ctrl_z() ? place.texts.ended_at_ctrl_z : place.texts.ended_early});
  }
  if (!output.left_behind().empty()) place.console.explain(place.dest_name, output.left_behind());
  // The run succeeds all the same; standard output says nothing of it.
  const bool done = read && written && shown && finished;
  if (done) {
    for (const Reason& part : output.not_kept()) place.console.explain(place.dest_name, part);
  }
  // The output is in place, but its name may not outlive a crash: the run
  // does not end as though it would.
  if (done && !output.unsynced().empty()) {
    place.console.explain(place.dest_name, output.unsynced());
    return false;
  }
  // The bytes are the text mode's, but the user may not know that the line
  // structure of a board with lone CR line ends is gone.
  if (done && source.dropped_lone_cr())
    place.console.explain_once(place.source_name, {.text = kLoneCrsDropped});
  return done;
}

}  // namespace textio
