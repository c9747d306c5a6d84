// Finding the file that an output replaces, for OutputFile on POSIX
// systems: every step after the first look is made in the output's folder,
// opened once, so that a path of any length works.
#pragma once

#include <sys/stat.h>

#include "textio/bytes.h"

namespace textio {

bool same_inode(const struct stat& a, const struct stat& b);

// Opens the folder of the file that `name` leads to through every symbolic
// link (a file that need not exist yet), and gives that file's last part in
// `base` and its path in `path`. Each link is read in the folder that holds
// it, as the kernel follows links, so a chain whose joined text is longer
// than any path still leads there. The caller has let the kernel walk the
// same links first, so a loop or a link it would not follow never gets here.
// -1, with errno, when a folder cannot be opened. A folder that may be
// searched but not read is opened for the calls on its files alone
// (O_PATH), and cannot be synced.
int open_target_folder(const Bytes& name, Bytes& base, Bytes& path);

// Whether rename() may put a new file in the place of the file `name` in the
// open folder `at`, which is `earlier`. It may not where that file is a
// mount point, nor in a sticky folder where the process owns neither the
// file nor the folder (root may rename any).
bool rename_may_replace(int at, const char* name, const struct stat& earlier);

}  // namespace textio
