// Test support: a full, null or zero device of the test's own, in its own
// folder, so that no fault of the code under test can touch the machine's
// /dev/full or /dev/null.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace textio {

// The device numbers that Linux gives the memory devices.
enum class Device { kNull = 3, kZero = 5, kFull = 7 };

// Makes the device `device` at `path`, readable and writable by everyone.
// Returns why a test that needs it must be skipped, or empty: only root may
// make one, and a file system mounted nodev refuses it.
inline std::string make_device(const std::filesystem::path& path, Device device) {
#ifdef __linux__
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, static_cast<unsigned>(device))) != 0)
    return std::string("cannot make a device of its own: ") + std::strerror(errno);
  chmod(path.c_str(), 0666);
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) {
    std::string why = std::string("cannot open a device of its own: ") + std::strerror(errno);
    unlink(path.c_str());
    return why;
  }
  close(fd);
  return {};
#else
  (void)path;
  (void)device;
  return "devices of its own are made on Linux only";
#endif
}

}  // namespace textio
