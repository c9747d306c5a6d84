#include "textio/folder_syncs.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "textio/output_file.h"
#ifndef _WIN32
#include "textio/output_target.h"
#endif

namespace textio {

#ifndef _WIN32
Reason sync_folder(int folder) {
  // The current folder is opened for its sync alone, once a run; where it
  // may not be read, it is one that cannot be synced.
  const int open_folder = folder == kCurrentFolder ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : folder;
  if (open_folder < 0) {
    if (errno == EACCES) return {};
    return {.code = errno, .about = kFolderNotSynced};
  }
  Reason why;
  if (fsync(open_folder) != 0 && errno != EBADF) why = {.code = errno, .about = kFolderNotSynced};
  if (open_folder != folder) close(open_folder);
  return why;
}
#endif

FolderSyncs::~FolderSyncs() {
#ifndef _WIN32
  for (std::size_t i = 0; i < folder_count_; ++i) close_folder(folders_[i].fd);
#endif
}

Reason FolderSyncs::add(int folder, const Bytes& name) {
#ifdef _WIN32
  (void)folder;
  (void)name;
  return {};
#else
  // The folders held stay open, so what they are is looked at once; the
  // current folder is known by its name.
  struct stat added {};
  const bool current = folder == kCurrentFolder;
  const bool known = current || fstat(folder, &added) == 0;
  std::size_t at = 0;
  while (at < folder_count_ &&
         !(current ? folders_[at].fd == kCurrentFolder
                   : known && folders_[at].device == added.st_dev && folders_[at].inode == added.st_ino))
    ++at;
  if (at < folder_count_) {
    close_folder(folder);
  } else if (known && folder_count_ < kMostFolders && output_count_ < kMostOutputs) {
    folders_[folder_count_++] = {.fd = folder, .device = added.st_dev, .inode = added.st_ino};
  } else {
    const Reason why = sync_folder(folder);
    close_folder(folder);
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
