// The folders of a run's outputs, synced once at the end of the run rather
// than once an output.
#pragma once

#include <cstddef>

#include "textio/bytes.h"
#include "textio/console.h"
#include "textio/reason.h"

namespace textio {

// An output is whole or not there from the rename that puts it in place on;
// its new name reaches the disk with its folder's sync. A run that makes
// several outputs in one folder syncs the folder once, after the last of
// them, and so ends with every output on disk, as a sync after each would.
// (POSIX systems; Windows renames through to the disk and has no folder to
// sync.)
class FolderSyncs {
 public:
  FolderSyncs() = default;
  ~FolderSyncs();
  FolderSyncs(const FolderSyncs&) = delete;
  FolderSyncs& operator=(const FolderSyncs&) = delete;

  // Takes on the folder `folder` of the output `name`, just put in its
  // place, open or the current one; a folder that it holds already is
  // closed. Where it could hold no more, it syncs the folder at once: the
  // reason when that failed. `name` must last as long as this; nothing is
  // allocated, as the output is in place already.
  Reason add(int folder, const Bytes& name);
  // Syncs each folder once, and tells of each output whose folder could not
  // be synced why on standard error. False when one could not.
  bool sync(Console& console);

 private:
  static constexpr std::size_t kMostFolders = 8;
  static constexpr std::size_t kMostOutputs = 128;
  struct Folder {
    int fd = -1;
    unsigned long long device = 0;  // which folder it is
    unsigned long long inode = 0;
  };
  Folder folders_[kMostFolders] = {};
  std::size_t folder_count_ = 0;
  const Bytes* names_[kMostOutputs] = {};
  std::size_t folder_of_[kMostOutputs] = {};
  std::size_t output_count_ = 0;
};

#ifndef _WIN32
// Syncs the open folder `folder`, or the current one (AT_FDCWD): the reason
// when that failed. A folder opened for the calls on its files alone
// (O_PATH), as one that may be searched but not read is, cannot be synced
// at all, and gives none.
Reason sync_folder(int folder);
#endif

}  // namespace textio
