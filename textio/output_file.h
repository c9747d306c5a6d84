// The file behind a DestStream: where an output is written, and how it
// replaces an earlier file of its name.
#pragma once

#include <cstddef>
#include <string>

namespace textio {

// An output that replaces an earlier file only once it is complete. The bytes
// go to a new hidden file beside the file they replace (".NAME.XXXXXX"), which
// commit() renames over it; until then the earlier file stays as it was, and
// discard(), a failed commit(), the destructor or an interrupt (Ctrl-C,
// SIGTERM, SIGHUP; on Windows also Ctrl-Break and closing the console window)
// removes the hidden file again. Only a kill that cannot be caught leaves it
// behind.
//
// Where a name is a symbolic link, the file it leads to is replaced and the
// link stays. Where the name is not a plain file (a device, a FIFO), or no
// new file can be made in its folder, the bytes are written into it in place,
// cut to length 0 first: there, a failed run cannot keep the earlier bytes.
//
// A replaced file keeps its permission bits, and its owner and group where
// the process may set them; a new file gets the mode of an ordinary create.
class OutputFile {
 public:
  // Opens the output `name`; is_open() tells whether that worked. An existing
  // plain file that may not be written is not opened, as it would not be for
  // writing in place.
  explicit OutputFile(const std::string& name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool is_open() const;
  // Writes the `n` bytes at `data`; false when they could not all be written.
  bool write(const unsigned char* data, std::size_t n);
  // Makes the output final: its bytes reach the disk, and the hidden file
  // takes the place of the earlier one. False, with the hidden file removed
  // and the earlier file untouched, when any step fails.
  bool commit();
  // Gives up the output: the hidden file is removed and the earlier file
  // stays. Safe to call twice, and after commit().
  void discard();
  // The bytes go straight into the file of that name (see above).
  bool in_place() const { return in_place_; }

 private:
#ifdef _WIN32
  std::wstring target_;  // the file to be replaced
  std::wstring temp_;    // the hidden file, while it exists
  void* handle_ = nullptr;
#else
  std::string target_;  // the file to be replaced: the name, or where its links lead
  std::string temp_;    // the hidden file, while it exists
  int fd_ = -1;
#endif
  bool in_place_ = false;
};

}  // namespace textio
