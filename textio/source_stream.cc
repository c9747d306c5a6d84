#include "textio/source_stream.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>

#include "textio/block.h"
#include "textio/file_name.h"

namespace textio {

namespace {

// Reads up to `n` bytes, what the file holds now: a FIFO's writer may stay
// after the end marker, and a read that waited for a whole block would wait
// for it. The number of bytes read, 0 at the end, or -1 after an error.
long read_some(std::FILE* file, unsigned char* into, std::size_t n) {
#ifdef _WIN32
  return _read(_fileno(file), into, static_cast<unsigned>(n));
#else
  for (;;) {
    const ssize_t got = read(fileno(file), into, n);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
#endif
}

// The block for `file`: as large as the file and a byte more (for the read
// that finds its end) where it is a plain file smaller than a block. A small
// board's run then takes its few pages from the heap, not whole blocks of
// fresh memory that each fault in page by page.
std::size_t block_size_for(std::FILE* file, bool& plain) {
#ifdef _WIN32
  struct _stat64 st {};
  plain = _fstat64(_fileno(file), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat st {};
  plain = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
#endif
  const auto size = static_cast<std::uint64_t>(plain ? st.st_size : kBlockSize);
  return size < kBlockSize ? static_cast<std::size_t>(size) + 1 : kBlockSize;
}

}  // namespace

SourceStream::SourceStream(const Bytes& name) {
  if (!is_file_name(name)) {
    failure_.text = kNulInName;
    return;
  }
  file_ = open_file(name, "rb");
  if (file_ == nullptr) {
    failure_.code = last_stdio_error();
    return;
  }
  // The stream does its own buffering; the C library's would copy every block twice.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // Every buffer of the pass is had before its output is opened: memory that
  // runs out later would end the run with a hidden file to clean up. The
  // rewrite space is untouched, and takes no memory, while a board has CR LF
  // line ends.
  block_size_ = block_size_for(file_, plain_);
  buffer_ = allocate_block(block_size_);
  rewrite_size_ = 2 * block_size_ + kRewriteSpare;
  rewrite_ = allocate_block(rewrite_size_);
  // The first block is read at once, so that a source that cannot be read
  // (a directory, say) is known before any output is opened.
  refill();
}

SourceStream::SourceStream(std::string_view text, std::size_t chunk)
    : in_memory_(true),
      memory_begin_(reinterpret_cast<const unsigned char*>(text.data())),
      memory_(memory_begin_),
      memory_end_(memory_ + text.size()),
      chunk_(chunk == 0 ? text.size() : chunk),
      block_size_(chunk_) {
  // The first piece is there at once, as a file's first block is.
  refill();
}

SourceStream::~SourceStream() { close(); }

std::size_t SourceStream::read_last(std::span<unsigned char> into) const {
  if (in_memory_) {
    const std::size_t n = std::min(into.size(), static_cast<std::size_t>(memory_end_ - memory_begin_));
    std::copy(memory_end_ - n, memory_end_, into.data());
    return n;
  }
  if (file_ == nullptr || !plain_) return 0;
  const int fd = fileno(file_);
#ifdef _WIN32
  struct _stat64 st {};
  if (_fstat64(fd, &st) != 0) return 0;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, into.size()));
  const __int64 at = _telli64(fd);
  long got = -1;
  if (at >= 0 && _lseeki64(fd, static_cast<__int64>(size - n), SEEK_SET) >= 0)
    got = _read(fd, into.data(), static_cast<unsigned>(n));
  if (at < 0 || _lseeki64(fd, at, SEEK_SET) < 0) return 0;
#else
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, into.size()));
  const ssize_t got = pread(fd, into.data(), n, static_cast<off_t>(size - n));
#endif
  return got == static_cast<long>(n) ? n : 0;
}

void SourceStream::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  in_memory_ = false;
  stop();
}

unsigned char* SourceStream::rewrite_space(std::size_t n) {
  const std::size_t size = 2 * n + kRewriteSpare;
  if (size > rewrite_size_) {
    // Kept for the blocks after this one: a file with such line ends has
    // them all through.
    rewrite_ = allocate_block(size);
    rewrite_size_ = size;
  }
  return rewrite_.get();
}

void SourceStream::take_rewritten(std::size_t n) {
  pos_ = block_start_ = rewrite_.get();
  end_ = pos_ + n;
  ++blocks_;
  rewritten_ = true;
}

void SourceStream::note_cr_at(const unsigned char* at) {
  if (at + 1 == end_) {
    cr_at_block_end_ = true;
  } else {
    dropped_lone_cr_ = true;
  }
}

bool SourceStream::refill() {
  rewritten_ = false;
  if (end_when_ != nullptr && *end_when_) {
    stop();
    return false;
  }
  if (!ended_ && in_memory_ && memory_ != memory_end_) {
    pos_ = block_start_ = memory_;
    end_ = memory_ + std::min(chunk_, static_cast<std::size_t>(memory_end_ - memory_));
    memory_ = end_;
    ++blocks_;
    took_block();
    return true;
  }
  if (ended_ || file_ == nullptr) {
    stop();
    return false;
  }
  const long got = read_some(file_, buffer_.get(), block_size_);
  if (got <= 0) {
    if (got < 0) {
      failed_ = true;
      failure_.code = last_stdio_error();
    }
    stop();
    return false;
  }
  const auto n = static_cast<std::size_t>(got);
  pos_ = block_start_ = buffer_.get();
  end_ = pos_ + n;
  ++blocks_;
  took_block();
  return true;
}

void SourceStream::took_block() {
  // A CR at the end of the block before is lone unless this one starts with an LF.
  if (cr_at_block_end_ && *pos_ != '\n') dropped_lone_cr_ = true;
  cr_at_block_end_ = false;
}

int SourceStream::stop() {
  // A CR at the very end of the text ends no CR LF.
  if (cr_at_block_end_) dropped_lone_cr_ = true;
  cr_at_block_end_ = false;
  ended_ = true;
  pos_ = end_ = block_start_ = nullptr;
  return kEnd;
}

}  // namespace textio
