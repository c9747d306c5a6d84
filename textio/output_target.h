// Finding the file that an output replaces, for OutputFile on POSIX
// systems: every step after the first look is made in the output's folder,
// opened once, so that a path of any length works.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/bytes.h"
#include "textio/output_file.h"
#include "textio/reason.h"

namespace textio {

// The current folder, as the calls that take a folder name it: an output
// there has no folder of its own to open and close, which for a run of
// several copies is a saving for each.
inline constexpr int kCurrentFolder = AT_FDCWD;

// Whether `folder`, as open_target_folder() gives it, is a folder: an open
// one, or the current one.
inline bool is_folder(int folder) { return folder >= 0 || folder == kCurrentFolder; }

// Closes `folder`, where it is open.
inline void close_folder(int folder) {
  if (folder >= 0) close(folder);
}

// What a look at an output's name finds; it changes nothing but the folder
// it opens, which its taker then owns.
struct Target {
  OutputPlan plan = OutputPlan::kRefuse;
  int folder = -1;         // the folder of the file the name leads to, or -1
  Bytes base;              // that file's last part, in the folder
  Bytes path;              // that file's path: the name, or where its links lead
  struct stat earlier {};  // the file, where it is there: its device, inode, mode, owner and group
  Reason failure;          // why the output cannot be opened, for kRefuse
};

// Looks at the output `name`: a folder or a name that names no file is
// refused; a name whose file is not there is a new file; a device, a FIFO,
// or a file that a rename may not replace is written in place; a file that
// changed between the kernel's look and the folder's is looked at again. A
// name in the current folder that is no link takes one look alone.
Target find_target(const Bytes& name);

bool same_inode(const struct stat& a, const struct stat& b);

// Opens the folder of the file that `name` leads to through every symbolic
// link (a file that need not exist yet), and gives that file's last part in
// `base` and its path in `path`. Each link is read in the folder that holds
// it, as the kernel follows links, so a chain whose joined text is longer
// than any path still leads there. The caller has let the kernel walk the
// same links first, so a loop or a link it would not follow never gets here.
// -1, with errno, when a folder cannot be opened; kCurrentFolder, opened
// by no one, for the current folder. A folder that may be searched but not
// read is opened for the calls on its files alone (O_PATH), and cannot be
// synced.
int open_target_folder(const Bytes& name, Bytes& base, Bytes& path);

}  // namespace textio
