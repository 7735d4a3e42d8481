// SPDX-License-Identifier: Apache-2.0
#include "update/package_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "toolkit/files.h"
#include "toolkit/temporary_files.h"
#include "update/download_address.h"

namespace xiti {
namespace {

// Names tried beside an existing file: "pkg(1).zip" up to this number.
constexpr int kMaxNameNumber = 999;

std::atomic<unsigned> g_counter{0};

}  // namespace

bool PackageFile::Create(const Text& folder) {
  Drop();
  folder_ = folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".xiti-%d-%u.part", static_cast<int>(getpid()),
                  g_counter.fetch_add(1));
    const Text temp = Concat(folder, name);
    const auto native = NativeName(temp);
    if (!native) return false;
    // O_EXCL: never an existing file, never through a link.
    const int fd = open(native->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    fd_ = fd;
    temp_ = temp;
    slot_ = RegisterTemporaryFile(*native);
    return true;
  }
  return false;
}

bool PackageFile::Append(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

Text PackageFile::Keep(const Text& name) {
  if (fd_ < 0) return Text();
  const bool flushed = fsync(fd_) == 0;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!flushed || !closed) {
    Drop();
    return Text();
  }
  for (int number = 0; number <= kMaxNameNumber; ++number) {
    const Text path = Concat(folder_, number == 0 ? Text(name) : NumberedFileName(name, number));
    if (RenameFile(temp_, path)) {
      ForgetTemporaryFile(slot_);
      slot_ = -1;
      temp_.clear();
      return path;
    }
    if (!FileExists(path)) break;  // refused for another reason
  }
  Drop();
  return Text();
}

void PackageFile::Drop() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    if (const auto native = NativeName(temp_)) unlink(native->c_str());
    temp_.clear();
  }
  ForgetTemporaryFile(slot_);
  slot_ = -1;
}

}  // namespace xiti
