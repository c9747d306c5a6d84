#include "textio/source_stream.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "textio/block.h"
#include "textio/dest_stream.h"

namespace textio {

SourceStream::SourceStream(const std::string& name) {
  if (name.find('\0') != std::string::npos) return;
  file_ = std::fopen(name.c_str(), "rb");
  if (file_ == nullptr) return;
  // The stream does its own buffering; the C library's would copy every block twice.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_ = std::make_unique<unsigned char[]>(kBlockSize);
  // The first block is read at once, so that a source that cannot be read
  // (a directory, say) is known before any output is opened.
  refill();
}

SourceStream::SourceStream(std::string_view text, std::size_t chunk)
    : in_memory_(true),
      memory_(reinterpret_cast<const unsigned char*>(text.data())),
      memory_end_(memory_ + text.size()),
      chunk_(chunk == 0 ? text.size() : chunk) {}

SourceStream::~SourceStream() { close(); }

void SourceStream::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  in_memory_ = false;
  stop();
}

bool SourceStream::refill() {
  if (!ended_ && in_memory_ && memory_ != memory_end_) {
    pos_ = memory_;
    end_ = memory_ + std::min(chunk_, static_cast<std::size_t>(memory_end_ - memory_));
    memory_ = end_;
    return true;
  }
  if (ended_ || file_ == nullptr) {
    stop();
    return false;
  }
  const std::size_t n = std::fread(buffer_.get(), 1, kBlockSize, file_);
  if (n == 0) {
    if (std::ferror(file_)) failed_ = true;
    stop();
    return false;
  }
  pos_ = buffer_.get();
  end_ = pos_ + n;
  return true;
}

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

std::uint64_t load_word(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

// The byte at the read position is the caller's stop, or the Ctrl-Z that
// ends the text.
int SourceStream::take_stop() {
  const unsigned char c = *pos_++;
  return c == kCtrlZ ? stop() : c;
}

template <std::size_t N>
int SourceStream::copy_to_stop(const StopSet<N>& stops, DestStream& to) {
  for (;;) {
    if (pos_ == end_ && !refill()) return kEnd;
    // A byte takes at most two bytes of output (a line feed is CR LF); the
    // stores below may run eight bytes ahead of what they keep.
    const std::span<unsigned char> room = to.room(16);
    const std::size_t n = std::min(static_cast<std::size_t>(end_ - pos_), (room.size() - 8) / 2);
    const unsigned char* in = pos_;
    const unsigned char* const in_end = in + n;
    unsigned char* out = room.data();
    while (in != in_end) {
      // Eight bytes at a time up to the first one that needs a look.
      if (kLittleEndian && in_end - in >= 8) {
        const std::uint64_t word = load_word(in);
        const std::uint64_t special = stops.special_bytes(word);
        std::memcpy(out, &word, sizeof word);
        const int plain = special == 0 ? 8 : std::countr_zero(special) / 8;
        in += plain;
        out += plain;
        if (special == 0) continue;
      }
      const unsigned char c = *in;
      if (c == kCarriageReturn && in_end - in >= 2 && in[1] == '\n') {
        // The usual line end, CR LF, stays as it is.
        out[0] = kCarriageReturn;
        out[1] = '\n';
        out += 2;
        in += 2;
        continue;
      }
      const std::uint8_t width = stops.width(c);
      if (width == StopSet<N>::kStop) break;
      out[0] = stops.first(c);
      out[1] = '\n';
      out += width;
      ++in;
    }
    pos_ = in;
    to.commit(out);
    if (in != in_end) return take_stop();
  }
}

template <std::size_t N>
int SourceStream::skip_to_stop(const StopSet<N>& stops) {
  for (;;) {
    if (pos_ == end_ && !refill()) return kEnd;
    while (pos_ != end_) {
      if (kLittleEndian && end_ - pos_ >= 8) {
        const std::uint64_t special = stops.special_bytes(load_word(pos_));
        pos_ += special == 0 ? 8 : std::countr_zero(special) / 8;
        if (special == 0) continue;
      }
      if (stops.width(*pos_) == StopSet<N>::kStop) return take_stop();
      ++pos_;
    }
  }
}

template int SourceStream::copy_to_stop(const StopSet<1>&, DestStream&);
template int SourceStream::copy_to_stop(const StopSet<2>&, DestStream&);
template int SourceStream::copy_to_stop(const StopSet<3>&, DestStream&);
template int SourceStream::copy_to_stop(const StopSet<4>&, DestStream&);
template int SourceStream::skip_to_stop(const StopSet<1>&);
template int SourceStream::skip_to_stop(const StopSet<2>&);
template int SourceStream::skip_to_stop(const StopSet<3>&);
template int SourceStream::skip_to_stop(const StopSet<4>&);

int SourceStream::stop() {
  ended_ = true;
  pos_ = end_ = nullptr;
  return kEnd;
}

}  // namespace textio
