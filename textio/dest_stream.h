// A board file written as DOS-family text, one character at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "simd/implementation.h"
#include "simd/insert.h"
#include "textio/block.h"
#include "textio/bytes.h"
#include "textio/output_file.h"

namespace textio {

// One of the outputs of a DestStream that writes several at once.
struct SharedOutput {
  std::optional<OutputFile> file;  // open while it is written
  Bytes* sink = nullptr;           // or the bytes appended here (tests, in-memory use)
  unsigned char own = 0;           // its value of the varying bytes
  bool failed = false;             // a write to it failed: file->failure() tells why
  // Its own start: `head` in the place of the stream's first `skip` bytes.
  Bytes head;
  std::size_t skip = 0;
};

// Writes a file in the text mode of DOS-family systems: each line feed is
// stored as CR LF and every other byte unchanged; nothing is added at the
// close. The conversion is done here over a binary file, so the same text
// gives the same bytes on every platform. A write that fails is remembered
// and reported by close().
//
// An output file replaces an earlier file of its name only when close()
// succeeds (see OutputFile): a run that fails or is cut short leaves the
// earlier file as it was.
//
// A stream may write several outputs at once, which take the same bytes but
// for the varying ones (put_varying()): each output has its own value of
// them, as each copy of a board has its own number. The bytes are made
// once, and each block is written to every output with its own values put
// in.
class DestStream {
 public:
  static constexpr std::size_t kMinBlock = 16;
  // The spare bytes after a block that stores may go on into: a few moves of
  // 64 bytes (see free_space()), as a kernel that puts a byte after each
  // marked byte of a word makes.
  static constexpr std::size_t kSpare = 256;

  // Opens the file `name` for writing: a missing file is created, an existing
  // one is replaced by what is written, at the close, in writes of up to
  // `block` bytes. A name holding a NUL byte names no file.
  explicit DestStream(const Bytes& name, std::size_t block = kBlockSize, const OutputOptions& options = {});
  // Appends the bytes to `sink` instead of a file (tests, in-memory use), in
  // blocks of `block` bytes, kMinBlock at the least.
  explicit DestStream(Bytes* sink, std::size_t block = kBlockSize);
  // Writes each of `outputs` that is open, each with its own value of the
  // varying bytes; they must outlive the stream, which does not make them
  // final (see close()).
  DestStream(std::span<SharedOutput> outputs, std::size_t block = kBlockSize);
  ~DestStream();
  DestStream(const DestStream&) = delete;
  DestStream& operator=(const DestStream&) = delete;

  bool is_open() const { return file_.has_value() || sink_ != nullptr || !outputs_.empty(); }
  // The stream writes several outputs, with varying bytes.
  bool is_shared() const { return varying_ != nullptr; }
  // Output `i` of several starts with `head` in the place of the first
  // `skip` bytes of the stream. Said before anything is written.
  void start_output_with(std::size_t i, std::string_view head, std::size_t skip) {
    outputs_[i].head.assign(head);
    outputs_[i].skip = skip;
  }

  void put(int ch) {
    if (ch == '\n') put_byte('\r');
    put_byte(static_cast<unsigned char>(ch));
  }
  // Writes `text` as put() would, one character at a time; a short text
  // without a line feed (the replacement of a field, say) in one step.
  void write(std::string_view text) {
    if (text.size() <= kShortText && text.find('\n') == std::string_view::npos) {
      unsigned char* out = free_space().data();
      std::memcpy(out, text.data(), text.size());
      commit(out + text.size());
      return;
    }
    for (const char c : text) put(c);
  }
  // Stores the bytes as they are, with no line-feed conversion (a fast path
  // that has applied the text-mode rules itself).
  void write_bytes(const unsigned char* bytes, std::size_t n) {
    if (n == 0) return;
    while (n > static_cast<std::size_t>(end_ - pos_)) {
      const auto part = static_cast<std::size_t>(end_ - pos_);
      std::memcpy(pos_, bytes, part);
      pos_ = end_;
      bytes += part;
      n -= part;
      flush();
    }
    std::memcpy(pos_, bytes, n);
    pos_ += n;
  }
  void write_bytes(std::string_view bytes) {
    write_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  // write_bytes() for up to a few hundred bytes that may be read past, up to
  // `readable`: a few moves of a fixed size, the first kUntestedMoves of them
  // with no test of whether they are needed (no branch to guess wrong).
  void write_short(const unsigned char* bytes, std::size_t n, const unsigned char* readable) {
    if (n <= kShortRun && readable - bytes >= static_cast<std::ptrdiff_t>(kSpare)) {
      unsigned char* const out = pos_;
      std::memcpy(out, bytes, kUntestedMoves * kMove);
      for (std::size_t i = kUntestedMoves * kMove; i < n; i += kMove) std::memcpy(out + i, bytes + i, kMove);
      pos_ = out + n;
      written_past();
      return;
    }
    write_bytes(bytes, n);
  }
  // A byte of which each output has its own value; `b` is the first
  // output's. A stream with one output stores it as it is.
  void put_varying(unsigned char b) {
    if (pos_ == end_) flush();
    if (varying_ != nullptr) varying_[varying_count_++] = static_cast<std::uint32_t>(pos_ - buffer_.get());
    *pos_++ = b;
  }
  // write_short(), then the byte `last` as it is.
  void write_short_and(const unsigned char* bytes, std::size_t n, const unsigned char* readable,
                       unsigned char last) {
    write_short(bytes, n, readable);
    put_byte(last);
  }
  // write_short(), then the varying byte `last`.
  void write_short_and_varying(const unsigned char* bytes, std::size_t n, const unsigned char* readable,
                               unsigned char last) {
    write_short(bytes, n, readable);
    put_varying(last);
  }
  // Where a kernel that inserts varying bytes into the free space from `out`
  // on stores their places (simd::Places), for placed() to take; of a
  // stream of one output, none. Said before the commit() that takes them.
  std::optional<simd::Places> varying_places(const unsigned char* out) {
    if (varying_ == nullptr) return std::nullopt;
    return simd::Places{.end = varying_ + varying_count_,
                        .at = static_cast<std::uint32_t>(out - buffer_.get())};
  }
  void placed(const simd::Places& places) {
    varying_count_ = static_cast<std::size_t>(places.end - varying_);
  }
  // How many words a kernel that puts up to a byte after each byte of a word
  // (simd/insert.h) may store into the free space one after the other: at
  // least one.
  std::size_t room_for_words() const {
    return static_cast<std::size_t>(end_ + kSpare - simd::kInsertStores - pos_) / (2 * simd::kWordBytes) + 1;
  }
  // The free space of the buffer, at least kSpare bytes, for bytes to be
  // stored into as they are (no line-feed conversion). commit() then takes
  // the bytes up to `end`.
  std::span<unsigned char> free_space() { return {pos_, end_ + kSpare}; }
  void commit(unsigned char* end) {
    pos_ = end;
    written_past();
  }

  // Writes what is buffered and closes the file, which then takes the place
  // of the earlier file of its name. True when every write, the last one and
  // the replacement included, succeeded; otherwise the earlier file stays.
  // Safe to call twice. A stream of several outputs writes what is buffered
  // to each and leaves them open, for their owner to make final one by one.
  bool close();
  // Closes the file without making it the output: what was written is
  // dropped and the earlier file stays. A stream that is neither closed nor
  // discarded is discarded when it goes.
  void discard();
  // Some write so far has failed; of a stream of several outputs, a write
  // to each.
  bool failed() const { return failed_; }
  // The same, as a flag that stays where it is for the stream's lifetime.
  const bool& failed_flag() const { return failed_; }
  // Why the file could not be opened (is_open() is false), written or made
  // the output (failed()).
  const Reason& failure() const { return failure_; }
  // What the output that close() made could not keep of the earlier file
  // it replaced, and why its folder could not be synced (see
  // OutputFile::not_kept() and unsynced()).
  const NotKept& not_kept() const { return not_kept_; }
  const Reason& unsynced() const { return unsynced_; }
  // Why the hidden file of an output that failed or was discarded stays
  // behind (see OutputFile::left_behind()).
  const Reason& left_behind() const { return left_behind_; }

 private:
  void put_byte(unsigned char b) {
    if (pos_ == end_) flush();
    *pos_++ = b;
  }
  // A store may go on past the block into the spare bytes after it: the
  // block is then written out, and what went past moves to the start.
  void written_past() {
    while (pos_ > end_) flush();
  }
  // Writes out the block, or what the buffer holds when it is less; bytes
  // past the block stay, at the start of the buffer. The file is so written
  // in whole blocks, and each of its writes starts on a block's boundary.
  void flush();

  // Writes the first `n` bytes of the buffer to each output with its own
  // varying bytes.
  void write_shared(std::size_t n);

  std::optional<OutputFile> file_;
  Bytes* sink_ = nullptr;
  std::span<SharedOutput> outputs_;
  // Where the varying bytes stand in the buffer, in order, of a stream of
  // several outputs: at most one a byte of the buffer, and room for the
  // places that a kernel may store past the last (simd::kPlaceStores).
  BlockMemory varying_memory_;
  std::uint32_t* varying_ = nullptr;
  std::size_t varying_count_ = 0;
  BlockMemory buffer_;
  unsigned char* pos_ = nullptr;
  unsigned char* end_ = nullptr;  // the end of the block; after it, kSpare bytes more
  bool failed_ = false;
  Reason failure_;
  NotKept not_kept_;
  Reason unsynced_;
  Reason left_behind_;
  // write() takes a text of up to this many bytes in one move: a field's
  // replacement, a short message.
  static constexpr std::size_t kShortText = 16;
  // write_short(): moves of kMove bytes, for up to kShortRun bytes, which
  // stay in the spare bytes; the first kUntestedMoves of them with no test of
  // whether they are needed.
  static constexpr std::size_t kMove = 32;
  static constexpr std::size_t kUntestedMoves = 4;
  static constexpr std::size_t kShortRun = kSpare - kMove;
  static_assert(kUntestedMoves * kMove <= kShortRun,
                "the untested moves of a short run stay in the spare bytes");
  static_assert(kShortText <= kSpare, "a short text stays in the spare bytes");
};

}  // namespace textio
