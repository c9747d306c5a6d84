// One pass from a source file to several outputs at once: the copies of a
// board, read once for all of them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "textio/bytes.h"
#include "textio/console.h"
#include "textio/dest_stream.h"
#include "textio/folder_syncs.h"
#include "textio/heap_array.h"
#include "textio/output_file.h"
#include "textio/pass.h"
#include "textio/source_stream.h"

namespace textio {

// The outputs take the same bytes but for the varying ones (see
// DestStream::put_varying()), of which each has a value of its own. Each is
// written to its hidden file before the program shows its name, and is made
// final or given up in its turn, by end(), after its name is shown: a name
// that has been shown is of an output that is whole or not there, as with a
// Pass of its own. An output that would be written in place is made by a
// Pass of its own in its turn, and so is every output after it.
class SharedPass {
 public:
  // Opens the source, then the outputs `dest_names` in order, output i to
  // take the value `own[i]` of the varying bytes, as many as the pass may
  // take; their folders are synced by `syncs`. A source that is not a plain
  // file can be read for one output only.
  SharedPass(const Bytes& source_name, std::span<const Bytes> dest_names, std::span<const unsigned char> own,
             Console& console, const PassTexts& texts, FolderSyncs& syncs);
  SharedPass(const SharedPass&) = delete;
  SharedPass& operator=(const SharedPass&) = delete;

  // How many of the outputs, from the first, the pass takes: each is
  // written, or could not be opened and end() shows why. 0 when the first
  // is one for a Pass of its own.
  std::size_t taken() const { return taken_; }
  // Some output is open: the filter runs once over source() and dest(), for
  // all of them.
  bool is_open() const { return dest_.has_value(); }
  SourceStream& source() { return *source_; }
  DestStream& dest() { return *dest_; }
  // The values of the varying bytes of the outputs that dest() writes, in
  // their order.
  std::span<const unsigned char> written_values() const { return {values_, open_}; }
  // The outputs taken up to the first that is written, and none after it:
  // all that a filter whose state goes on from each output into the next
  // has made as it would have made them one by one, where it did not end in
  // the state it started in.
  std::size_t through_first_written() const;

  // Closes the source and writes what the filter left to every output.
  void finish();
  // Output `i` of those taken, in their order: made final as Pass::end(true)
  // would make it, or given up, with what went wrong shown. True when it
  // was made.
  bool end(std::size_t i);

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  // One output of those taken: written (`shared` is its place in
  // `outputs_`), or failed at its opening.
  struct Taken {
    const Bytes* name = nullptr;
    std::size_t shared = kNone;
    std::string_view message;  // why it could not be opened: the message,
    std::string_view subject;  // what it speaks of,
    Reason reason;             // and why
  };
  static constexpr std::size_t kMost = 128;

  Console& console_;
  const PassTexts& texts_;
  const Bytes& source_name_;
  std::optional<SourceStream> source_;
  HeapArray<Taken> taken_outputs_;  // room for as many as may be taken
  std::size_t taken_ = 0;
  HeapArray<SharedOutput> outputs_;  // and for as many as may be open
  unsigned char values_[kMostOutputsAtOnce] = {};
  std::size_t open_ = 0;
  std::optional<DestStream> dest_;
};

}  // namespace textio
