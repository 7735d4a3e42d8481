// SPDX-License-Identifier: Apache-2.0
// Paths on Linux: UTF-8 names straight to the system calls.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "cli/native_paths.h"

namespace xiti::cli {

namespace {

// Turns the result of stat or lstat into a PathInfo. On failure the kind stays kMissing and error
// holds errno's text, so errno must still be that call's when this runs.
PathInfo InfoOf(int result, const struct stat& st) {
  PathInfo info;
  if (result != 0) {
    info.error = std::strerror(errno);
    return info;
  }
  // kLink can only come from lstat, because stat follows links.
  info.kind = S_ISREG(st.st_mode)   ? PathKind::kFile
              : S_ISDIR(st.st_mode) ? PathKind::kFolder
              : S_ISLNK(st.st_mode) ? PathKind::kLink
                                    : PathKind::kOther;
  info.size = static_cast<int64_t>(st.st_size);
  return info;
}

}  // namespace

PathInfo LookAtPath(const std::string& path) {
  struct stat st {};
  const int result = stat(path.c_str(), &st);
  return InfoOf(result, st);
}

PathInfo LookAtName(const std::string& path) {
  struct stat st {};
  const int result = lstat(path.c_str(), &st);
  return InfoOf(result, st);
}

// A missing or inaccessible path on either side gives false, not an error.
bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool PathTaken(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool CanRead(const std::string& path, std::string* error) {
  // access checks with the real user and group IDs, not the effective ones.
  if (access(path.c_str(), R_OK) == 0) return true;
  *error = std::strerror(errno);
  return false;
}

std::string WithSlashes(const std::string& path) { return path; }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string AbsolutePath(const std::string& path) {
  if (IsAbsolutePath(path)) return path;
  char cwd[4096];
  // When the current folder is longer than the buffer or cannot be read, the path stays relative.
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::optional<std::string> RealFolder(const std::string& folder) {
  // realpath with a null buffer allocates its result, and free releases it when real goes out of
  // scope.
  const std::unique_ptr<char, void (*)(void*)> real(realpath(folder.c_str(), nullptr), free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::optional<std::vector<std::string>> FileNamesIn(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  // A separator is added only when missing, so "a" and "a/" both give "a/"; an empty folder stays
  // empty, and names are then joined as relative paths.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat st {};
    // stat follows links, so a link to a regular file is listed; ".", ".." and subfolders fail
    // S_ISREG and are skipped.
    if (stat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  return names;
}

// NAME_MAX counts bytes, so a name of 86 three-byte UTF-8 characters (258 bytes) is too long.
bool NameTooLong(const std::string& name) { return name.size() > NAME_MAX; }

}  // namespace xiti::cli
