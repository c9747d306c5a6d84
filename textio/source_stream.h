// A board file read as DOS-family text, one character at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "simd/text_mode.h"
#include "textio/block.h"
#include "textio/bytes.h"
#include "textio/reason.h"

namespace textio {

// Reads a file in the text mode of DOS-family systems: every carriage return
// (0x0D) is dropped wherever it stands, and the first Ctrl-Z (0x1A) is the end
// of the file. Every other byte, NUL and 0xFF included, is an ordinary
// character. The file is read in binary blocks and converted here, so the
// same file gives the same characters on every platform.
class SourceStream {
 public:
  static constexpr int kEnd = -1;

  // Opens the file `name` for reading and reads its first block, so that
  // failed() already tells whether it can be read. A name holding a NUL byte
  // names no file.
  explicit SourceStream(const Bytes& name);
  // Reads `text` as if it were the bytes of a file; `text` must outlive the stream.
  // With `chunk`, the text comes in pieces of that many bytes, as a file
  // comes in blocks.
  explicit SourceStream(std::string_view text, std::size_t chunk = 0);
  // A text that goes before the stream does: a name meant as a file, as
  // likely as not.
  SourceStream(std::string&& text, std::size_t chunk = 0) = delete;
  ~SourceStream();
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  bool is_open() const { return file_ != nullptr || in_memory_; }

  // The next character, 0 to 255, or kEnd at the end of the text, at its
  // first Ctrl-Z or after a read error. Once kEnd, always kEnd.
  int get() {
    for (;;) {
      if (pos_ == end_ && !refill()) return kEnd;
      const unsigned char c = *pos_++;
      if (c == simd::kCarriageReturn) {
        if (pos_ == end_ || *pos_ != '\n') note_cr_at(pos_ - 1);
        continue;
      }
      if (c == simd::kCtrlZ) {
        at_ctrl_z_ = true;
        return stop();
      }
      return c;
    }
  }

  // The bytes of the current block that are not yet handed out, as they stand
  // in the file (or as rewrite_unread() put them): a CR among them is not
  // yet dropped, and a Ctrl-Z not yet met. A fast path that takes some of
  // them over (skip()) applies the text-mode rules to them itself
  // (textio/bulk_copy.h, the filters' own). Empty at the end of a block:
  // get() reads the next.
  std::span<const unsigned char> unread() const { return {pos_, end_}; }
  // Hands out the first `n` bytes of unread().
  void skip(std::size_t n) { pos_ += n; }
  // The whole of the current block, handed out or not, and the count of
  // blocks read so far, which tells one block from the next.
  std::span<const unsigned char> block() const { return {block_start_, end_}; }
  std::uint64_t block_number() const { return blocks_; }
  // The most bytes that a block of the file holds.
  std::size_t block_size() const { return block_size_; }
  // The file is a plain file (not a FIFO or a device, say), which could be
  // read again from its start.
  bool is_plain_file() const { return plain_; }
  // Reads the last bytes of a plain file (or of the text in memory) into
  // `into`, as they stand, without moving the stream: as many as fit, fewer
  // where the file is smaller. The count, 0 when they cannot be read.
  std::size_t read_last(std::span<unsigned char> into) const;

  // The stores that a rewrite may make past what it writes.
  static constexpr std::size_t kRewriteSpare = 256;
  // The unread bytes rewritten by a fast path, once: `rewrite(p, n, out)`
  // writes at `out` what the `n` bytes at `p` come to, at most 2n bytes and
  // kRewriteSpare more for its stores, and returns the end of what it wrote.
  // Those bytes, which must read as the unread ones (the same characters
  // from get()), are the rest of the block, as a block of its own. The
  // rewrite sets its last argument when it dropped a lone CR but one that
  // ends the bytes, which the next block's first byte decides.
  template <typename Rewrite>
  void rewrite_unread(Rewrite rewrite) {
    if (rewritten_) return;
    const std::size_t n = unread().size();
    const bool ends_in_cr = n > 0 && end_[-1] == simd::kCarriageReturn;
    unsigned char* const out = rewrite_space(n);
    bool lone_cr = false;
    unsigned char* const end = rewrite(pos_, n, out, lone_cr);
    if (lone_cr) dropped_lone_cr_ = true;
    // Unless the text ended at a Ctrl-Z, which the rewrite ends with.
    if (ends_in_cr && (end == out || end[-1] != simd::kCtrlZ)) cr_at_block_end_ = true;
    take_rewritten(static_cast<std::size_t>(end - out));
  }
  // The unread bytes are those that rewrite_unread() put in, not the file's.
  bool rewritten() const { return rewritten_; }

  // The end of the text has been met: at the latest, get() has returned kEnd.
  bool ended() const { return ended_; }
  // The text ended at a Ctrl-Z, not at the end of the file.
  bool ended_at_ctrl_z() const { return at_ctrl_z_; }
  // The text ends, at the next block, once `flag` is true: a pass whose
  // output has failed reads no more of a source that may never end.
  void end_when(const bool& flag) { end_when_ = &flag; }
  // A CR of the text that was not part of a CR LF has been dropped: the
  // lines that lone CRs ended run together.
  bool dropped_lone_cr() const { return dropped_lone_cr_; }
  // A read from the file failed; the text read before it stays valid.
  bool failed() const { return failed_; }
  // Why the file could not be opened (is_open() is false) or read (failed()).
  const Reason& failure() const { return failure_; }

  // Closes the file; later reads report the end. Safe to call twice.
  void close();

 private:
  // Room for `n` unread bytes rewritten, and where they then go.
  unsigned char* rewrite_space(std::size_t n);
  void take_rewritten(std::size_t n);

  bool refill();
  int stop();
  // The CR at `at`, dropped, is lone unless the next block starts with an LF.
  void note_cr_at(const unsigned char* at);
  // A new block is in: a CR that ended the one before may have its LF.
  void took_block();

  std::FILE* file_ = nullptr;
  // The text not yet handed out, when reading from memory.
  bool in_memory_ = false;
  const unsigned char* memory_begin_ = nullptr;
  const unsigned char* memory_ = nullptr;
  const unsigned char* memory_end_ = nullptr;
  std::size_t chunk_ = 0;
  std::size_t block_size_ = 0;
  bool plain_ = false;
  BlockMemory buffer_;
  BlockMemory rewrite_;
  std::size_t rewrite_size_ = 0;
  bool rewritten_ = false;
  const unsigned char* block_start_ = nullptr;
  const unsigned char* pos_ = nullptr;
  const unsigned char* end_ = nullptr;
  std::uint64_t blocks_ = 0;
  bool ended_ = false;
  bool at_ctrl_z_ = false;
  bool cr_at_block_end_ = false;  // the last byte of the block was a CR
  bool dropped_lone_cr_ = false;
  const bool* end_when_ = nullptr;
  bool failed_ = false;
  Reason failure_;
};

}  // namespace textio
