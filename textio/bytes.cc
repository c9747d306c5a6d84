/*
 * Keeps a growing heap buffer in which capacity_ leaves out the NUL, so size_ <= capacity_ keeps
 * data_[size_] inside the block. append() and resize() have reserve() make room first, then write
 * the bytes and a new NUL.
 */
#include "textio/bytes.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "textio/block.h"

namespace textio {

Bytes::Bytes(Bytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

Bytes::~Bytes() { std::free(data_); }

void Bytes::append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (bytes.size() > capacity_ - size_) reserve(size_ + bytes.size());
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  data_[size_] = '\0';
}

void Bytes::resize(std::size_t size) {
  // With no buffer the capacity is 0 too, so resize(0) needs the null test to get a place for its
  // NUL.
  if (data_ == nullptr || size > capacity_) reserve(size);
  if (size > size_) std::memset(data_ + size_, 0, size - size_);
  size_ = size;
  data_[size_] = '\0';
}

void Bytes::reserve(std::size_t size) {
  if (data_ != nullptr && size <= capacity_) return;
  // Capacities run 15, 31, 63: from empty, a request for 40 gets 63, a block of 64 with the NUL.
  std::size_t capacity = capacity_ < 15 ? 15 : capacity_;
  while (capacity < size) {
    if (capacity > (static_cast<std::size_t>(-1) - 1) / 2) out_of_memory();
    capacity = capacity * 2 + 1;
  }
  auto* grown = static_cast<char*>(std::realloc(data_, capacity + 1));
  if (grown == nullptr) out_of_memory();
  if (data_ == nullptr) grown[0] = '\0';
  data_ = grown;
  capacity_ = capacity;
}

void append_decimal(Bytes& bytes, unsigned long value) {
  char digits[24];
  // Digits come lowest first, so they fill the array from its end.
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  bytes.append({digits + at, sizeof digits - at});
}

}  // namespace textio
