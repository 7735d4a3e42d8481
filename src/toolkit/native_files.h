// SPDX-License-Identifier: Apache-2.0
// The file seam's calls on names in their on-disk form, for the data folder
// (records, the marking log): one implementation per system
// (native_files_posix.cpp, native_files_win32.cpp), beside the calls on GBK
// names in files_os.h. Paths are the on-disk
// (UTF-8) form with "/" between folders. Whatever fails says why in the
// system's own words (strerror, or the text of GetLastError); no call ever
// waits on a pipe or a device that has a name in the folder.
//
// Free functions without shared state, safe from any thread; a FolderLock
// belongs to the thread that made it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/files_os.h"

namespace xiti::os {

// An exclusive lock on a folder between processes, waited for and held
// while the object lives.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return handle_ != -1; }
  // Why the lock is not held; empty when it is.
  const std::string& Reason() const { return reason_; }

 private:
  intptr_t handle_ = -1;  // a descriptor or a HANDLE
  std::string reason_;
};

// How a name of the records folder was found.
enum class Found {
  kPresent,  // there and usable as asked
  kMissing,  // no such name
  kRefused,  // there but unusable, or the system said no: see the reason
};

// The records folder itself: a folder (a link to one counts) owned by the
// user who runs this, or missing, or refused with the reason ("Permission
// denied", "a regular file, not a folder", "a symbolic link to nothing",
// "owned by nobody (uid 65534); only a folder owned by ann (uid 1000), who
// runs this, is used"). Root too is refused another user's folder.
struct FolderState {
  Found found = Found::kRefused;
  std::string reason;
};
FolderState LookAtFolder(const std::string& folder);

// Makes the folder and those above it (private to the user where the system
// has such modes); whether it is a folder now, with why not in *reason when
// given.
bool MakeFolders(const std::string& path, std::string* reason = nullptr);

// Whether this user may make and replace files in the folder: empty, or why
// not.
std::string WritableReason(const std::string& folder);

// A regular file read whole, never through a symbolic link and never
// waiting on a pipe: bytes when kPresent, the reason when kRefused ("a FIFO,
// not a regular file", "Permission denied").
struct FileBytes {
  Found found = Found::kRefused;
  std::string bytes;
  std::string reason;
};
FileBytes ReadRegularFile(const std::string& path);

// The names in a folder: kMissing (no names) when it does not exist,
// kRefused with the reason when it cannot be read.
struct FolderNames {
  Found found = Found::kRefused;
  std::vector<std::string> names;
  std::string reason;
};
FolderNames ListFolder(const std::string& folder);

// ReadRegularFile and ListFolder without the reasons: nullopt when the file
// is missing or refused; no names when the folder is missing, nullopt when
// it cannot be read.
inline std::optional<std::string> ReadRegular(const std::string& path) {
  FileBytes file = ReadRegularFile(path);
  if (file.found != Found::kPresent) return std::nullopt;
  return std::move(file.bytes);
}
inline std::optional<std::vector<std::string>> NamesIn(const std::string& folder) {
  FolderNames listed = ListFolder(folder);
  if (listed.found == Found::kRefused) return std::nullopt;
  return std::move(listed.names);
}

// What kind of thing has the name, without following a link: empty for a
// regular file, "missing" when nothing has it, otherwise what it is ("a FIFO",
// "a symbolic link", "a folder"...).
std::string NotRegularReason(const std::string& path);
// Whether anything (a link included) has the name.
bool NameTaken(const std::string& path);
// Removes the name: empty, or why not.
std::string RemoveFile(const std::string& path);
// The system's reason for the call that failed last on this thread
// (LastFailure, files_os.h), never empty.
inline std::string LastSystemReason() {
  std::string reason = LastFailure();
  return reason.empty() ? std::string("the system gave no reason") : reason;
}
// An environment variable as UTF-8; empty when unset.
std::string Variable(const char* name);
// Where this user's data goes without XITI_DATA_DIR: the XDG data folder on
// Linux, %APPDATA% (the roaming application data) on Windows; "/xiti" is
// added. Empty when it cannot be had (see NoUserDataFolderReason).
std::string UserDataFolder();
// Why UserDataFolder is empty ("HOME is not set"), for a message.
std::string NoUserDataFolderReason();

}  // namespace xiti::os
