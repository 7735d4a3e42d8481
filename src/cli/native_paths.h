// SPDX-License-Identifier: Apache-2.0
// The command line's look at the paths it is given, as typed (UTF-8), before
// the core gets their GBK form: one implementation per system
// (native_paths_posix.cpp, native_paths_win32.cpp).
//
// Free functions without shared state; safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xiti::cli {

enum class PathKind { kMissing, kFile, kFolder, kLink, kOther };

struct PathInfo {
  PathKind kind = PathKind::kMissing;
  int64_t size = 0;
  std::string error;  // the system's reason when kind is kMissing
};

// What the path leads to (links followed).
PathInfo LookAtPath(const std::string& path);
// What the name itself is: a symbolic link is kLink, not followed.
PathInfo LookAtName(const std::string& path);
// Whether both paths lead to one existing file (links followed): the same
// device and inode, or volume serial and file index.
bool SameExistingFile(const std::string& a, const std::string& b);
// Whether anything (a link included) has that name.
bool PathTaken(const std::string& path);
// Whether the file can be opened for reading; error: the system's reason.
bool CanRead(const std::string& path, std::string* error);
// The path with "/" between folders, as the core names files: on Windows
// every "\\" becomes "/"; on Linux the path is unchanged.
std::string WithSlashes(const std::string& path);
// Whether the path is absolute on this system.
bool IsAbsolutePath(const std::string& path);
// The path against the current folder ("/" between folders); as it is when
// the current folder cannot be had.
std::string AbsolutePath(const std::string& path);
// The folder with every link and ".." resolved; nullopt when it cannot be.
std::optional<std::string> RealFolder(const std::string& folder);
// Whether a file name (without its folder) is longer than one name may be:
// 255 bytes on Linux, 255 UTF-16 units on Windows.
bool NameTooLong(const std::string& name);
// The names in a folder that are regular files; nullopt when it cannot be
// read.
std::optional<std::vector<std::string>> FileNamesIn(const std::string& folder);

}  // namespace xiti::cli
