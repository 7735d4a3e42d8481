// SPDX-License-Identifier: Apache-2.0
// The records folder's calls to the system, one implementation per system
// (record_folder_posix.cpp, record_folder_win32.cpp). Paths are the on-disk
// (UTF-8) form with "/" between folders.
//
// Free functions without shared state, safe from any thread; a FolderLock
// belongs to the thread that made it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xiti::record_folder {

// An exclusive lock on a folder between processes, waited for and held
// while the object lives.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return handle_ != -1; }

 private:
  intptr_t handle_ = -1;  // a descriptor or a HANDLE
};

// Makes the folder and those above it (private to the user where the system
// has such modes); whether it is a folder now.
bool MakeFolders(const std::string& path);
// A regular file read whole (not through a symbolic link); nullopt when it
// is missing or something else.
std::optional<std::string> ReadRegular(const std::string& path);
// The names in a folder: empty when it does not exist, nullopt when it
// cannot be read.
std::optional<std::vector<std::string>> NamesIn(const std::string& folder);
// Whether anything (a link included) has the name.
bool NameTaken(const std::string& path);
// Whether the name itself is a regular file (not a link to one).
bool IsRegularFile(const std::string& path);
bool RemoveFile(const std::string& path);
// An environment variable as UTF-8; empty when unset.
std::string Variable(const char* name);
// Where this user's data goes without XITI_DATA_DIR: the XDG data folder on
// Linux, %APPDATA% (the roaming application data) on Windows; "/xiti" is
// added. Empty when it cannot be had.
std::string UserDataFolder();

}  // namespace xiti::record_folder
