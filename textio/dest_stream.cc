#include "textio/dest_stream.h"

#include <algorithm>
#include <cstring>

#include "simd/insert.h"

namespace textio {

DestStream::DestStream(const Bytes& name, std::size_t block, const OutputOptions& options)
    : DestStream(nullptr, block) {
  file_.emplace(name, options);
  if (!file_->is_open()) {
    failure_ = file_->failure();
    file_.reset();
  }
}

DestStream::DestStream(Bytes* sink, std::size_t block) : sink_(sink) {
  block = std::max(block, kMinBlock);
  buffer_ = allocate_block(block + kSpare);
  pos_ = buffer_.get();
  end_ = pos_ + block;
}

DestStream::DestStream(std::span<SharedOutput> outputs, std::size_t block) : DestStream(nullptr, block) {
  outputs_ = outputs;
  const std::size_t bytes = static_cast<std::size_t>(end_ - buffer_.get()) + kSpare;
  varying_memory_ = allocate_block((bytes + simd::kPlaceStores) * sizeof(std::uint32_t));
  varying_ = reinterpret_cast<std::uint32_t*>(varying_memory_.get());
}

DestStream::~DestStream() { discard(); }

void DestStream::write_shared(std::size_t n) {
  // The varying bytes among the `n`, and where they are; in locals, which
  // the byte stores cannot be taken to change.
  const std::uint32_t* const varying = varying_;
  const std::size_t in_block = static_cast<std::size_t>(
      std::lower_bound(varying, varying + varying_count_, static_cast<std::uint32_t>(n)) - varying);
  unsigned char* const buffer = buffer_.get();
  bool any_written = false;
  // The varying bytes stand as the filter put them, the first output's
  // (put_varying()), until an output puts its own in.
  unsigned char standing = outputs_.front().own;
  for (SharedOutput& output : outputs_) {
    if (output.sink == nullptr && (!output.file || !output.file->is_open() || output.failed)) continue;
    const unsigned char own = output.own;
    if (own != standing) {
      // Four a turn: with one, the loop's own steps cost as much as the
      // stores.
      std::size_t i = 0;
      for (; i + 4 <= in_block; i += 4) {
        buffer[varying[i]] = own;
        buffer[varying[i + 1]] = own;
        buffer[varying[i + 2]] = own;
        buffer[varying[i + 3]] = own;
      }
      for (; i < in_block; ++i) buffer[varying[i]] = own;
      standing = own;
    }
    // An output with a start of its own takes it in the place of the
    // stream's first bytes.
    const std::size_t skipped = std::min(output.skip, n);
    output.skip -= skipped;
    const std::string_view head = output.head.view();
    const unsigned char* const bytes = buffer + skipped;
    if (output.sink != nullptr) {
      output.sink->append(head);
      output.sink->append({reinterpret_cast<const char*>(bytes), n - skipped});
      any_written = true;
    } else if (!output.file->write(reinterpret_cast<const unsigned char*>(head.data()), head.size()) ||
               !output.file->write(bytes, n - skipped)) {
      output.failed = true;
    } else {
      any_written = true;
    }
    output.head.clear();
  }
  // With no output left to write, the pass may end at once.
  if (!any_written) failed_ = true;
  // What stays in the buffer moves to its start, as its bytes do.
  const auto moved = static_cast<std::uint32_t>(n);
  for (std::size_t i = in_block; i < varying_count_; ++i) varying_[i - in_block] = varying_[i] - moved;
  varying_count_ -= in_block;
}

void DestStream::flush() {
  const auto held = static_cast<std::size_t>(pos_ - buffer_.get());
  const std::size_t n = std::min(held, static_cast<std::size_t>(end_ - buffer_.get()));
  if (!outputs_.empty()) {
    write_shared(n);
  } else if (file_) {
    if (n > 0 && !failed_ && !file_->write(buffer_.get(), n)) {
      failed_ = true;
      failure_ = file_->failure();
    }
  } else if (sink_ != nullptr) {
    sink_->append({reinterpret_cast<const char*>(buffer_.get()), n});
  }
  std::memmove(buffer_.get(), buffer_.get() + n, held - n);
  pos_ = buffer_.get() + (held - n);
}

bool DestStream::close() {
  if (is_open()) {
    while (pos_ != buffer_.get()) flush();
    if (file_) {
      // After a failed write the output is incomplete: it must not replace anything.
      if (failed_) {
        file_->discard();
      } else if (!file_->commit()) {
        failed_ = true;
        failure_ = file_->failure();
      } else {
        not_kept_ = file_->not_kept();
        unsynced_ = file_->unsynced();
      }
      left_behind_ = file_->left_behind();
    }
    file_.reset();
    sink_ = nullptr;
    outputs_ = {};
  }
  return !failed_;
}

void DestStream::discard() {
  if (file_) {
    file_->discard();
    left_behind_ = file_->left_behind();
  }
  file_.reset();
  sink_ = nullptr;
  outputs_ = {};
  pos_ = buffer_.get();
  varying_count_ = 0;
}

}  // namespace textio
