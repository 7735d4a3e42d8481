// SPDX-License-Identifier: Apache-2.0
#include "small_disk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace xiti::testing {

// On any failure the constructor returns with mounted_ still false and why_not_ saying why;
// options_ keeps the size so the later remount passes it again.
SmallDisk::SmallDisk(std::string folder, long size)
    : folder_(std::move(folder)), options_("size=" + std::to_string(size)) {
  if (geteuid() != 0) {
    why_not_ = "mounting a small tmpfs needs the superuser";
    return;
  }
  // An existing folder is accepted and mounted over.
  if (mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST) {
    why_not_ = "cannot make " + folder_ + ": " + std::strerror(errno);
    return;
  }
  if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) != 0) {
    why_not_ = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (!mounted_) return;
  // Detached, so that a current directory left inside does not keep it.
  umount2(folder_.c_str(), MNT_DETACH);
}

// Returns the bytes written before the disk refused more, or -1 when the filler file cannot be
// opened.
long SmallDisk::Fill() {
  const std::string path = folder_ + "/filler";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  char block[4096];
  std::memset(block, 'f', sizeof block);
  long written = 0;
  // Whole pages first, then single bytes until the last one is refused.
  for (size_t chunk : {sizeof block, size_t{1}}) {
    for (;;) {
      const ssize_t w = write(fd, block, chunk);
      // A refused or failed write ends only the current pass, so the one-byte pass still fills the
      // last partial page.
      if (w <= 0) break;
      written += w;
    }
  }
  close(fd);
  return written;
}

// False without a mount; the remount repeats the mount's flags alongside read-only.
bool SmallDisk::MakeReadOnly() {
  return mounted_ && mount(nullptr, folder_.c_str(), nullptr,
                           MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, options_.c_str()) == 0;
}

}  // namespace xiti::testing
