// A board file written as DOS-family text, one character at a time.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "textio/block.h"
#include "textio/output_file.h"

namespace textio {

// Writes a file in the text mode of DOS-family systems: each line feed is
// stored as CR LF and every other byte unchanged; nothing is added at the
// close. The conversion is done here over a binary file, so the same text
// gives the same bytes on every platform. A write that fails is remembered
// and reported by close().
//
// An output file replaces an earlier file of its name only when close()
// succeeds (see OutputFile): a run that fails or is cut short leaves the
// earlier file as it was.
class DestStream {
 public:
  static constexpr std::size_t kMinBlock = 16;

  // Opens the file `name` for writing: a missing file is created, an existing
  // one is replaced by what is written, at the close. A name holding a NUL
  // byte names no file.
  explicit DestStream(const std::string& name);
  // Appends the bytes to `sink` instead of a file (tests, in-memory use), in
  // blocks of `block` bytes, kMinBlock at the least.
  explicit DestStream(std::string* sink, std::size_t block = kBlockSize);
  ~DestStream();
  DestStream(const DestStream&) = delete;
  DestStream& operator=(const DestStream&) = delete;

  bool is_open() const { return file_ != nullptr || sink_ != nullptr; }

  void put(int ch) {
    if (ch == '\n') put_byte('\r');
    put_byte(static_cast<unsigned char>(ch));
  }
  // Writes `text` as put() would, one character at a time; a short text
  // without a line feed (the replacement of a field, say) in one step.
  void write(std::string_view text) {
    if (text.size() <= kShortText && text.find('\n') == std::string_view::npos) {
      unsigned char* out = room(kShortText).data();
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
  // write_bytes() for a few bytes that may be read past, up to `readable`:
  // one fixed-size move where there is room.
  void write_short(const unsigned char* bytes, std::size_t n, const unsigned char* readable) {
    if (n <= kShortText && readable - bytes >= static_cast<std::ptrdiff_t>(kShortText) &&
        end_ - pos_ >= static_cast<std::ptrdiff_t>(kShortText)) {
      std::memcpy(pos_, bytes, kShortText);
      pos_ += n;
      return;
    }
    write_bytes(bytes, n);
  }
  // write_short(), then the byte `last` as it is.
  void write_short_and(const unsigned char* bytes, std::size_t n, const unsigned char* readable,
                       unsigned char last) {
    write_short(bytes, n, readable);
    put_byte(last);
  }
  // The free room of the buffer, for bytes to be stored into as they are
  // (no line-feed conversion); it is first written out when it holds less
  // than `at_least` bytes. commit() then takes the bytes up to `end`.
  std::span<unsigned char> room(std::size_t at_least) {
    if (static_cast<std::size_t>(end_ - pos_) < at_least) flush();
    return {pos_, end_};
  }
  void commit(unsigned char* end) { pos_ = end; }

  // Writes what is buffered and closes the file, which then takes the place
  // of the earlier file of its name. True when every write, the last one and
  // the replacement included, succeeded; otherwise the earlier file stays.
  // Safe to call twice.
  bool close();
  // Closes the file without making it the output: what was written is
  // dropped and the earlier file stays. A stream that is neither closed nor
  // discarded is discarded when it goes.
  void discard();
  // Some write so far has failed.
  bool failed() const { return failed_; }

 private:
  void put_byte(unsigned char b) {
    if (pos_ == end_) flush();
    *pos_++ = b;
  }
  void flush();

  std::unique_ptr<OutputFile> file_;
  std::string* sink_ = nullptr;
  std::unique_ptr<unsigned char[]> buffer_;
  unsigned char* pos_ = nullptr;
  unsigned char* end_ = nullptr;
  bool failed_ = false;
  static constexpr std::size_t kShortText = kMinBlock;
};

}  // namespace textio
