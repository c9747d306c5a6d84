// A board file read as DOS-family text, one character at a time.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "textio/stop_set.h"

namespace textio {

class DestStream;

// Reads a file in the text mode of DOS-family systems: every carriage return
// (0x0D) is dropped wherever it stands, and the first Ctrl-Z (0x1A) is the end
// of the file. Every other byte, NUL and 0xFF included, is an ordinary
// character. The file is read in binary blocks and converted here, so the
// same file gives the same characters on every platform.
class SourceStream {
 public:
  static constexpr int kEnd = -1;
  static constexpr unsigned char kCarriageReturn = 0x0D;
  static constexpr unsigned char kCtrlZ = 0x1A;

  // Opens the file `name` for reading and reads its first block, so that
  // failed() already tells whether it can be read. A name holding a NUL byte
  // names no file.
  explicit SourceStream(const std::string& name);
  // Reads `text` as if it were the bytes of a file; `text` must outlive the stream.
  // With `chunk`, the text comes in pieces of that many bytes, as a file
  // comes in blocks.
  explicit SourceStream(std::string_view text, std::size_t chunk = 0);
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
      if (c == kCarriageReturn) continue;
      if (c == kCtrlZ) return stop();
      return c;
    }
  }

  // Copies characters to `to`, exactly as get() and DestStream::put() one
  // by one would, up to the next character in `stops`. Returns that
  // character, read but not written, or kEnd at the end of the text.
  template <std::size_t N>
  int copy_to_stop(const StopSet<N>& stops, DestStream& to);
  // Reads past characters, exactly as get() one by one would, up to the next
  // character in `stops`, and returns it, or kEnd at the end of the text.
  template <std::size_t N>
  int skip_to_stop(const StopSet<N>& stops);

  // The end of the text has been met: at the latest, get() has returned kEnd.
  bool ended() const { return ended_; }
  // A read from the file failed; the text read before it stays valid.
  bool failed() const { return failed_; }

  // Closes the file; later reads report the end. Safe to call twice.
  void close();

 private:
  bool refill();
  int take_stop();
  int stop();

  std::FILE* file_ = nullptr;
  // The text not yet handed out, when reading from memory.
  bool in_memory_ = false;
  const unsigned char* memory_ = nullptr;
  const unsigned char* memory_end_ = nullptr;
  std::size_t chunk_ = 0;
  std::unique_ptr<unsigned char[]> buffer_;
  const unsigned char* pos_ = nullptr;
  const unsigned char* end_ = nullptr;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace textio
