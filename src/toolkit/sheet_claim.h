// SPDX-License-Identifier: Apache-2.0
// Claiming a file for one run: an operating-system lock on the open file that
// other runs see and that dies with the process (a killed run leaves nothing
// behind), and the identity of the file that was claimed, so that a writer
// can tell whether a name still names the very file it read.
//
// The system's calls (the identity of an open file and of a name, the open
// and the lock) are in files_os.h; everything here is plain code. On Linux
// the lock is flock; on Windows the claim's open shares no writing and a
// byte-range lock makes it exclusive between runs.
// A SheetClaim is owned by one thread at a time; the free functions are safe
// from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "toolkit/text.h"

namespace xiti {

// What tells one file from another, and one state of a file from the next:
// the file (device and inode), its size and its modification time.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file that name leads to (a symbolic link is
// followed); nullopt when there is none or it is not a regular file.
std::optional<FileIdentity> IdentityOfName(std::string_view name);

enum class ClaimStatus {
  kClaimed,  // the file is open and locked by this claim
  kBusy,     // another run holds it
  kMissing,  // no such file (any more)
  kRefused,  // not a regular file, or the system refused to open it
};

// An open, locked file. Moving the claim moves the lock; destroying it
// releases the lock.
class SheetClaim {
 public:
  SheetClaim() = default;
  SheetClaim(SheetClaim&& other) noexcept;
  SheetClaim& operator=(SheetClaim&& other) noexcept;
  SheetClaim(const SheetClaim&) = delete;
  SheetClaim& operator=(const SheetClaim&) = delete;
  ~SheetClaim();

  // Opens name for reading and locks it without waiting. A file that another
  // run renamed or replaced between the open and the lock counts as kBusy:
  // the name no longer leads to the file that was locked.
  static ClaimStatus Take(std::string_view name, SheetClaim& claim);

  // Locks a file this process has just created (the descriptor or handle is
  // kept by the claim); false when the lock cannot be had.
  static bool Adopt(intptr_t native_file, SheetClaim& claim);

  bool held() const { return file_ != -1; }
  const FileIdentity& identity() const { return identity_; }

  // Every byte of the claimed file. nullopt when a read fails, the file is
  // too large to hold or it changed while it was read.
  std::optional<ByteBuffer> ReadAll();

  // Whether name still leads to the claimed file, unchanged.
  bool StillNamedBy(std::string_view name) const;

  void Release();

 private:
  intptr_t file_ = -1;  // a descriptor or a HANDLE; -1 when none
  FileIdentity identity_;
};

}  // namespace xiti
