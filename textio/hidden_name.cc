#include "textio/hidden_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

#include <cstdint>

#include "textio/hidden_name_hooks.h"

namespace textio {

namespace {

#ifdef _WIN32

// Windows counts a name in UTF-16 units: two for a character of four UTF-8
// bytes, one for any other.
std::string_view cut_name(std::string_view name, std::size_t room) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
    if (units > room) return name.substr(0, i);
  }
  return name;
}

std::uint64_t run_seed() {
  return GetTickCount64() ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 42);
}

#else

// A POSIX name is bytes, UTF-8 or not: cut at `room`, then back to the start
// of the character there.
std::string_view cut_name(std::string_view name, std::size_t room) {
  if (name.size() <= room) return name;
  while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80) --room;
  return name.substr(0, room);
}

std::uint64_t run_seed() {
  // The process's ID is asked once: a run makes a hidden name for each output.
  static pid_t process = 0;
  if (process == 0) process = getpid();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
         (static_cast<std::uint64_t>(process) << 42);
}

#endif

void append_random_suffix(Bytes& name, unsigned attempt) {
  std::uint64_t seed = run_seed() ^ (std::uint64_t{attempt} << 20);
  // Letters of one case: a file system that ignores case tells these apart.
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 6; ++i) {
    // splitmix64
    seed += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    name.push_back(kDigits[(z ^ (z >> 31)) % (sizeof kDigits - 1)]);
  }
}

}  // namespace

SuffixCall append_suffix_call = append_random_suffix;

Bytes hidden_name(std::string_view base, std::size_t room, unsigned attempt) {
  Bytes name(".");
  name.append(cut_name(base, room));
  name.push_back('.');
  append_suffix_call(name, attempt);
  return name;
}

}  // namespace textio
