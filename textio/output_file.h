// The file behind a DestStream: where an output is written, and how it
// replaces an earlier file of its name.
#pragma once

#include <cstddef>
#include <string_view>
#ifdef _WIN32
#include <string>
#endif

#include "textio/bytes.h"
#include "textio/reason.h"

#ifndef _WIN32
struct stat;
#endif

namespace textio {

class FolderSyncs;

// How many outputs may be open at once: each has a hidden file that the
// end of a run by a signal or a console event must remove.
inline constexpr std::size_t kMostOutputsAtOnce = 80;

// How an OutputFile is opened and made final.
struct OutputOptions {
  // Nothing is opened where the bytes would go into the file of that name
  // itself (see would_be_in_place()): a program that writes the output
  // before it shows its name makes such a one only in its turn.
  bool hidden_only = false;
  // The folder of the new file is synced by `syncs`, together with those of
  // the run's other outputs, not by commit(). The output's name must then
  // last as long as `syncs`, which tells it when the sync fails.
  FolderSyncs* syncs = nullptr;
};

// The words of a replacement that went wrong in part.
inline constexpr std::string_view kHiddenFileLeft = "the hidden file could not be removed";
inline constexpr std::string_view kResultKept =
    "the earlier file is gone, and the result is kept beside it under its hidden name";
inline constexpr std::string_view kEarlierKeptElsewhere = "the earlier file was kept under another name";
inline constexpr std::string_view kFolderNotSynced = "replaced, but its folder could not be synced";
inline constexpr std::string_view kChangedWhileOpened = "the file changed while it was being opened";

// What OutputFile does with an output, as a look at its name finds it.
enum class OutputPlan {
  kRefuse,       // the output cannot be opened (the look says why)
  kInPlace,      // the bytes go into the file of that name itself
  kReplace,      // a hidden file takes the place of the earlier one
  kCreate,       // a hidden file becomes the new file
  kDecideAgain,  // the file changed under the checks (POSIX): look again
};

// An output that replaces an earlier file only once it is complete. The bytes
// go to a new hidden file beside the file they replace (".NAME.XXXXXX", the
// name cut short where the folder allows no name that long), which commit()
// renames over it; until then the earlier file stays as it was, and
// discard(), a failed commit(), the destructor or a signal that ends the
// process (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, a file size limit, ...; on
// Windows Ctrl-C, Ctrl-Break and closing the console window) removes the
// hidden file again. Only a kill that cannot be caught leaves it behind. A
// failure to make the hidden file is a failure to open: the earlier file is
// never cut to length 0 on the way.
//
// Where a name is a symbolic link, the file it leads to is replaced and the
// link stays; links are followed only as open() would follow them. The bytes
// are written into the file of that name in place, cut to length 0 first,
// only where no replacement can be made: a device or a FIFO, a folder that
// the process may not write, a file that the folder would not let a rename
// replace (a mount point, another user's file in a sticky folder). There, a
// failed run cannot keep the earlier bytes.
//
// A replaced file keeps its permission bits, its ACL and extended attributes,
// and its owner and group, as far as the process may set them; other hard
// links to it keep the earlier content. A new file gets what a plain create
// gives it.
class OutputFile {
 public:
  // Opens the output `name`; is_open() tells whether that worked. An existing
  // plain file that may not be written is not opened, as it would not be for
  // writing in place.
  explicit OutputFile(const Bytes& name, const OutputOptions& options = {});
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
  // They would, and so with OutputOptions::hidden_only nothing was opened.
  bool would_be_in_place() const { return would_be_in_place_; }
  // Why the output could not be opened, or why its last write() or commit()
  // failed.
  const Reason& failure() const { return failure_; }
  // What a commit() that replaced an earlier file could not give the new
  // one of the earlier one's owner, attributes or mode, each with its own
  // reason; empty when it gave all. The new file grants no one more than
  // the earlier one did, and where its owner is not the earlier one's it has
  // no set-user-ID or set-group-ID bit.
  const NotKept& not_kept() const { return not_kept_; }
  // Why the folder could not be synced once a commit() had put the file in
  // its place: the file stays, but its new name may not outlive a crash.
  const Reason& unsynced() const { return unsynced_; }
  // Why the hidden file of an output that failed or was given up could not
  // be removed, and so stays beside the earlier file; empty when it went.
  const Reason& left_behind() const { return left_behind_; }

 private:
  // Each platform's own, in output_file_linux.cc and output_file_windows.cc.
  //
  // Looks at `name` and keeps what the plan needs: the file to be replaced
  // and what the earlier one has, or in failure_ why it cannot be opened.
  OutputPlan keep_target(const Bytes& name);
  // Makes the hidden file, one that the handler removes; 0, or the error of
  // the failure. Under a HandlerHeld.
  SystemError open_hidden();
  // Whether `error` of open_hidden() is a folder that may not be written:
  // the one case in which an existing file is written in place instead.
  static bool folder_refused(SystemError error);
  // Opens the file `name` itself, cut to length 0; false where it cannot.
  bool open_itself(const Bytes& name);
  // Writes some of the `n` bytes at `data`: how many, or -1.
  long long write_some(const unsigned char* data, std::size_t n);
  // Closes the file, where it is open.
  void close_file();
  // Removes the hidden file, or says in left_behind_ why it could not.
  void remove_hidden();
#ifdef _WIN32
  // Puts the finished hidden file in the place of the earlier file, or of
  // none; `renamed` tells whether it took its place by a rename, which
  // keeps the hidden file's own attributes. False, with the error, when it
  // could not.
  bool put_in_place(bool& renamed);
  std::wstring target_;  // the file to be replaced
  std::wstring folder_;  // its folder, as the name gives it: "" or ending in a separator
  std::wstring hidden_;  // the hidden file, while it exists
  void* handle_ = nullptr;
  unsigned long attributes_ = 0;  // the earlier file's
#else
  // Gives the hidden file the owner, attributes and mode of the earlier one.
  void take_on_earlier();
  Bytes target_;     // the file to be replaced: the name, or where its links lead
  int folder_ = -1;  // the folder of target_, which every later step is relative to
  Bytes hidden_;     // the hidden file in that folder, while it exists
  int fd_ = -1;
  // What the file replaced had, for the hidden file to take on once its
  // last byte is written: a write by a user other than root clears the
  // set-user-ID and set-group-ID bits.
  unsigned earlier_uid_ = 0;
  unsigned earlier_gid_ = 0;
  unsigned earlier_mode_ = 0;
  unsigned long long earlier_device_ = 0;  // which file it was, to take its
  unsigned long long earlier_inode_ = 0;   // attributes from that file alone
#endif

  // What both share, in output_file.cc.
  //
  // Gives up the replacement: the bytes go into the file `name` itself.
  void open_in_place(const Bytes& name);
  // Records the error of the system call that has just failed, if it is the
  // first; false.
  bool record_failure();
  Bytes base_;             // the last part of the file to be replaced, which the hidden name is made of
  bool replaces_ = false;  // an earlier file is there
  bool in_place_ = false;
  bool would_be_in_place_ = false;
  OutputOptions options_;
  const Bytes* name_ = nullptr;  // as given, for `options_.syncs`
  Reason failure_;
  NotKept not_kept_;
  Reason unsynced_;
  Reason left_behind_;
};

// Removes the hidden files of the outputs being written, for a run that must
// end at once (out of memory). Takes no memory.
void remove_pending_hidden_files();

}  // namespace textio
