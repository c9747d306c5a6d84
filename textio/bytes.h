// Bytes of any length held on the C heap: a reply, a file name, an output
// kept in memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace textio {

// A string of bytes that grows as it is appended to, always followed by a NUL
// so that a system call can take it as a name. The programs hold their texts
// in these rather than in std::string, which would make them load the C++
// runtime library: on a small board, loading and relocating that library
// takes longer than the whole of the program's own work.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view bytes) { append(bytes); }
  Bytes(Bytes&& other) noexcept;
  Bytes& operator=(Bytes&& other) noexcept;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes();

  void push_back(char c) {
    if (size_ == capacity_) reserve(size_ + 1);
    data_[size_++] = c;
    data_[size_] = '\0';
  }
  // `bytes` must not be part of this string.
  void append(std::string_view bytes);
  void assign(std::string_view bytes) {
    clear();
    append(bytes);
  }
  void clear() {
    size_ = 0;
    if (data_ != nullptr) data_[0] = '\0';
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return c_str(); }
  // Room for size() bytes to be written into (by a system call, say).
  char* data() {
    if (data_ == nullptr) reserve(0);
    return data_;
  }
  // `size` bytes: the first ones as they were, any new ones NUL.
  void resize(std::size_t size);
  // The bytes followed by a NUL.
  const char* c_str() const { return data_ != nullptr ? data_ : ""; }
  std::string_view view() const { return {c_str(), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)

 private:
  // Makes room for `size` bytes and the NUL after them, at least doubling.
  void reserve(std::size_t size);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes there is room for, the NUL not counted
};

// Appends `value` to `bytes` in decimal digits.
void append_decimal(Bytes& bytes, unsigned long value);

}  // namespace textio
