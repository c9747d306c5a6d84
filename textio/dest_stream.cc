#include "textio/dest_stream.h"

#include <algorithm>

namespace textio {

DestStream::DestStream(const std::string& name) : DestStream(nullptr) {
  if (name.find('\0') != std::string::npos) return;
  file_ = std::fopen(name.c_str(), "wb");
  // The stream does its own buffering; the C library's would copy every block twice.
  if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
}

DestStream::DestStream(std::string* sink, std::size_t block) : sink_(sink) {
  block = std::max(block, kMinBlock);
  buffer_ = std::make_unique<unsigned char[]>(block);
  pos_ = buffer_.get();
  end_ = pos_ + block;
}

DestStream::~DestStream() { close(); }

void DestStream::flush() {
  const std::size_t n = static_cast<std::size_t>(pos_ - buffer_.get());
  if (file_ != nullptr) {
    if (n > 0 && std::fwrite(buffer_.get(), 1, n, file_) != n) failed_ = true;
  } else if (sink_ != nullptr) {
    sink_->append(reinterpret_cast<const char*>(buffer_.get()), n);
  }
  pos_ = buffer_.get();
}

bool DestStream::close() {
  if (is_open()) {
    flush();
    if (file_ != nullptr && std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    sink_ = nullptr;
  }
  return !failed_;
}

}  // namespace textio
