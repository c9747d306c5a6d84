#include "textio/dest_stream.h"

#include <algorithm>
#include <cstring>

namespace textio {

DestStream::DestStream(const Bytes &name, std::size_t block,
                       const OutputOptions &options)
    : DestStream(nullptr, block) {
  file_.emplace(name, options);
  if (!file_->is_open()) {
    failure_ = file_->failure();
    file_.reset();
  }
}

DestStream::DestStream(Bytes *sink, std::size_t block) : sink_(sink) {
  block = std::max(block, kMinBlock);
  buffer_ = allocate_block(block + kSpare);
  pos_ = buffer_.get();
  end_ = pos_ + block;
}

DestStream::~DestStream() { discard(); }

void DestStream::flush() {
  const auto held = static_cast<std::size_t>(pos_ - buffer_.get());
  const std::size_t n =
      std::min(held, static_cast<std::size_t>(end_ - buffer_.get()));
  if (file_) {
    if (n > 0 && !failed_ && !file_->write(buffer_.get(), n)) {
      failed_ = true;
      failure_ = file_->failure();
    }
  } else if (sink_ != nullptr) {
    sink_->append({reinterpret_cast<const char *>(buffer_.get()), n});
  }
  std::memmove(buffer_.get(), buffer_.get() + n, held - n);
  pos_ = buffer_.get() + (held - n);
}

bool DestStream::close() {
  if (is_open()) {
    while (pos_ != buffer_.get())
      flush();
    if (file_) {
      // After a failed write the output is incomplete: it must not replace
      // anything.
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
  pos_ = buffer_.get();
}

} // namespace textio
