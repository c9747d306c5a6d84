#include "textio/folder_syncs.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "textio/output_file.h"

namespace textio {

namespace {

#ifndef _WIN32
// The reason why `folder` could not be synced, or none. A folder opened for
// the calls on its files alone (O_PATH) cannot be synced at all.
Reason sync_folder(int folder) {
  if (fsync(folder) != 0 && errno != EBADF) return {.code = errno, .about = kFolderNotSynced};
  return {};
}
#endif

}  // namespace

FolderSyncs::~FolderSyncs() {
#ifndef _WIN32
  for (std::size_t i = 0; i < folder_count_; ++i) close(folders_[i].fd);
#endif
}

Reason FolderSyncs::add(int folder, const Bytes& name) {
#ifdef _WIN32
  (void)folder;
  (void)name;
  return {};
#else
  // The folders held stay open, so what they are is looked at once.
  struct stat added {};
  const bool known = fstat(folder, &added) == 0;
  std::size_t at = 0;
  while (at < folder_count_ &&
         !(known && folders_[at].device == added.st_dev && folders_[at].inode == added.st_ino))
    ++at;
  if (at < folder_count_) {
    close(folder);
  } else if (known && folder_count_ < kMostFolders && output_count_ < kMostOutputs) {
    folders_[folder_count_++] = {.fd = folder, .device = added.st_dev, .inode = added.st_ino};
  } else {
    const Reason why = sync_folder(folder);
    close(folder);
    return why;
  }
  if (output_count_ == kMostOutputs) {
    // The folder is held for other outputs; this one's name is synced now.
    return sync_folder(folders_[at].fd);
  }
  names_[output_count_] = &name;
  folder_of_[output_count_++] = at;
  return {};
#endif
}

bool FolderSyncs::sync(Console& console) {
  bool synced = true;
#ifndef _WIN32
  for (std::size_t f = 0; f < folder_count_; ++f) {
    const Reason why = sync_folder(folders_[f].fd);
    if (why.empty()) continue;
    synced = false;
    for (std::size_t i = 0; i < output_count_; ++i) {
      if (folder_of_[i] == f) console.explain(*names_[i], why);
    }
  }
#else
  (void)console;
#endif
  return synced;
}

}  // namespace textio
