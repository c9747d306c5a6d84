// A fixed number of objects on the C heap.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>

#include "textio/block.h"

namespace textio {

// `size` objects of T, made in place and unmade in the destructor; they never
// move. An array of the most that a run may take, made whole on the stack,
// would touch pages that a run of a few never needs (a first touch of a page
// costs more than a system call); and the programs use no operator new.
template <typename T>
class HeapArray {
 public:
  explicit HeapArray(std::size_t size) : size_(size) {
    if (size == 0) return;
    data_ = static_cast<T*>(std::malloc(size * sizeof(T)));
    if (data_ == nullptr) out_of_memory();
    for (std::size_t i = 0; i < size; ++i) std::construct_at(data_ + i);
  }
  ~HeapArray() {
    std::destroy_n(data_, size_);
    std::free(data_);
  }
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;

  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  std::size_t size() const { return size_; }
  std::span<T> first(std::size_t n) { return {data_, n}; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace textio
