// A library that a test puts before the C library (LD_PRELOAD) to make one
// allocation of a run fail, as a heap that runs out there would:
// FAIL_ALLOCATION=N fails the Nth call of malloc, calloc, realloc or an
// aligned allocation. With COUNT_ALLOCATIONS=FILE, the count of the run's
// allocations is written to FILE when it ends normally.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// The C library's own allocator, under the names by which glibc exports it.
extern "C" {
void* __libc_malloc(std::size_t size);                           // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size);        // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* p, std::size_t size);                 // NOLINT(bugprone-reserved-identifier)
void* __libc_memalign(std::size_t alignment, std::size_t size);  // NOLINT(bugprone-reserved-identifier)
}

namespace {

long allocations = 0;

// The next allocation is the one to fail.
bool fails() {
  static const long fail_at = [] {
    const char* n = std::getenv("FAIL_ALLOCATION");
    return n == nullptr ? 0L : std::atol(n);
  }();
  if (++allocations != fail_at) return false;
  errno = ENOMEM;
  return true;
}

struct Count {
  ~Count() {
    const char* name = std::getenv("COUNT_ALLOCATIONS");
    if (name == nullptr) return;
    const long counted = allocations;
    if (std::FILE* out = std::fopen(name, "w")) {
      std::fprintf(out, "%ld\n", counted);
      std::fclose(out);
    }
  }
} count;

}  // namespace

extern "C" {

// The C library declares these with names of its own for the parameters.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
void* malloc(std::size_t size) { return fails() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) { return fails() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* p, std::size_t size) { return fails() ? nullptr : __libc_realloc(p, size); }
void* memalign(std::size_t alignment, std::size_t size) {
  return fails() ? nullptr : __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** p, std::size_t alignment, std::size_t size) {
  void* const block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *p = block;
  return 0;
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

}  // extern "C"
