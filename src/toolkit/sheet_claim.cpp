// SPDX-License-Identifier: Apache-2.0
#include "toolkit/sheet_claim.h"

#include <utility>
#include <vector>

#include "toolkit/files.h"
#include "toolkit/files_os.h"
#include "toolkit/mutex.h"

namespace xiti {
namespace {

// The claims this process holds, for ReleaseClaimsOn. Never destroyed.
Mutex g_claims_mu;
std::vector<SheetClaim*>& Claims() XITI_REQUIRES(g_claims_mu) {
  static auto* claims = new std::vector<SheetClaim*>;
  return *claims;
}

void Register(SheetClaim* claim) {
  MutexLock lock(&g_claims_mu);
  Claims().push_back(claim);
}

void Unregister(SheetClaim* claim) {
  MutexLock lock(&g_claims_mu);
  std::erase(Claims(), claim);
}

}  // namespace

bool os::ReleaseClaimsOn(const FileIdentity& file) {
  std::vector<SheetClaim*> found;
  {
    MutexLock lock(&g_claims_mu);
    for (SheetClaim* claim : Claims()) {
      if (claim->identity().device == file.device && claim->identity().inode == file.inode) {
        found.push_back(claim);
      }
    }
  }
  for (SheetClaim* claim : found) claim->Release();
  return !found.empty();
}

std::optional<FileIdentity> IdentityOfName(std::string_view name) {
  return os::IdentityOfPath(name);
}

SheetClaim::SheetClaim(SheetClaim&& other) noexcept
    : file_(std::exchange(other.file_, -1)), identity_(other.identity_) {
  if (file_ != -1) {
    Unregister(&other);
    Register(this);
  }
}

SheetClaim& SheetClaim::operator=(SheetClaim&& other) noexcept {
  if (this != &other) {
    Release();
    file_ = std::exchange(other.file_, -1);
    identity_ = other.identity_;
    if (file_ != -1) {
      Unregister(&other);
      Register(this);
    }
  }
  return *this;
}

SheetClaim::~SheetClaim() { Release(); }

void SheetClaim::Release() {
  if (file_ == -1) return;
  Unregister(this);
  os::Close(file_);
  file_ = -1;
}

ClaimStatus SheetClaim::Take(std::string_view name, SheetClaim& claim) {
  claim.Release();
  os::NativeFile file = os::kNoFile;
  const ClaimStatus opened = os::OpenForClaim(name, &file);
  if (opened != ClaimStatus::kClaimed) return opened;
  const std::optional<FileIdentity> identity = os::IdentityOf(file);
  if (!identity) {
    os::Close(file);
    return ClaimStatus::kRefused;
  }
  if (!os::LockExclusive(file)) {
    os::Close(file);
    return ClaimStatus::kBusy;
  }
  claim.file_ = file;
  // Read again under the lock: a pupil may have saved meanwhile.
  const std::optional<FileIdentity> locked = os::IdentityOf(file);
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
  Register(&claim);
  return ClaimStatus::kClaimed;
}

bool SheetClaim::Adopt(intptr_t native_file, SheetClaim& claim) {
  claim.Release();
  const std::optional<FileIdentity> identity = os::IdentityOf(native_file);
  if (!identity || !os::LockExclusive(native_file)) return false;
  claim.file_ = native_file;
  claim.identity_ = *identity;
  Register(&claim);
  return true;
}

std::optional<ByteBuffer> SheetClaim::ReadAll() {
  if (file_ == -1) return std::nullopt;
  if (identity_.size > kMaxFileBytes) return std::nullopt;
  std::string bytes;
  // An error, or the file shrank.
  if (!os::ReadAt(file_, 0, identity_.size, &bytes)) return std::nullopt;
  if (static_cast<int64_t>(bytes.size()) != identity_.size) return std::nullopt;
  // Written meanwhile (grown, or changed in place): not the bytes we meant.
  const std::optional<FileIdentity> after = os::IdentityOf(file_);
  if (!after || *after != identity_) return std::nullopt;
  return ByteBuffer(std::move(bytes));
}

bool SheetClaim::StillNamedBy(std::string_view name) const {
  if (file_ == -1) return false;
  const std::optional<FileIdentity> now = IdentityOfName(name);
  std::optional<FileIdentity> held = os::IdentityOf(file_);
  // A file held open across a rename may no longer tell its volume (Wine
  // gives 0 then); its index, size and time still say which file it is.
  if (held && held->device == 0) held->device = identity_.device;
  return now && held && *now == identity_ && *held == identity_;
}

}  // namespace xiti
