// SPDX-License-Identifier: Apache-2.0
#include "toolkit/sheet_claim.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "toolkit/files.h"

namespace xiti {
namespace {

FileIdentity IdentityOfStat(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The identity of an open regular file.
std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOfStat(st);
}

// An exclusive lock on the open file, without waiting. The kernel drops it
// when the descriptor is closed, also when the process dies.
bool LockDescriptor(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::optional<FileIdentity> IdentityOfName(std::string_view name) {
  const auto native = NativeName(name);
  if (!native || native->empty()) return std::nullopt;
  struct stat st {};
  if (stat(native->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOfStat(st);
}

SheetClaim::SheetClaim(SheetClaim&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), identity_(other.identity_) {}

SheetClaim& SheetClaim::operator=(SheetClaim&& other) noexcept {
  if (this != &other) {
    Release();
    descriptor_ = std::exchange(other.descriptor_, -1);
    identity_ = other.identity_;
  }
  return *this;
}

SheetClaim::~SheetClaim() { Release(); }

void SheetClaim::Release() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
}

ClaimStatus SheetClaim::Take(std::string_view name, SheetClaim& claim) {
  claim.Release();
  const auto native = NativeName(name);
  if (!native || native->empty()) return ClaimStatus::kRefused;
  // O_NONBLOCK: a named pipe put in a sheet's place must not hang the run.
  const int fd = open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ClaimStatus::kMissing : ClaimStatus::kRefused;
  const std::optional<FileIdentity> identity = IdentityOfDescriptor(fd);
  if (!identity) {
    close(fd);
    return ClaimStatus::kRefused;
  }
  if (!LockDescriptor(fd)) {
    close(fd);
    return ClaimStatus::kBusy;
  }
  claim.descriptor_ = fd;
  // Read again under the lock: a pupil may have saved meanwhile.
  const std::optional<FileIdentity> locked = IdentityOfDescriptor(fd);
  if (!locked) {
    claim.Release();
    return ClaimStatus::kRefused;
  }
  claim.identity_ = *locked;
  // Another run may have replaced or renamed the file between our open and
  // our lock: what we hold is then no longer the file of that name.
  if (!claim.StillNamedBy(name)) {
    claim.Release();
    return IdentityOfName(name) ? ClaimStatus::kBusy : ClaimStatus::kMissing;
  }
  return ClaimStatus::kClaimed;
}

bool SheetClaim::Adopt(int native_descriptor, SheetClaim& claim) {
  claim.Release();
  const std::optional<FileIdentity> identity = IdentityOfDescriptor(native_descriptor);
  if (!identity || !LockDescriptor(native_descriptor)) return false;
  claim.descriptor_ = native_descriptor;
  claim.identity_ = *identity;
  return true;
}

std::optional<ByteBuffer> SheetClaim::ReadAll() {
  if (descriptor_ < 0) return std::nullopt;
  if (identity_.size > kMaxFileBytes) return std::nullopt;
  ByteBuffer bytes;
  bytes.resize(static_cast<size_t>(identity_.size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t r =
        pread(descriptor_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;  // an error, or the file shrank
    got += static_cast<size_t>(r);
  }
  // Written meanwhile (grown, or changed in place): not the bytes we meant.
  const std::optional<FileIdentity> after = IdentityOfDescriptor(descriptor_);
  if (!after || *after != identity_) return std::nullopt;
  return bytes;
}

bool SheetClaim::StillNamedBy(std::string_view name) const {
  if (descriptor_ < 0) return false;
  const std::optional<FileIdentity> now = IdentityOfName(name);
  const std::optional<FileIdentity> held = IdentityOfDescriptor(descriptor_);
  return now && held && *now == identity_ && *held == identity_;
}

}  // namespace xiti
