// SPDX-License-Identifier: Apache-2.0
// The records folder on Linux: flock on the folder, the XDG data folder.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/record_folder.h"

namespace xiti::record_folder {

// Opens the folder itself for reading, then waits in flock for the exclusive lock. A failed open
// leaves the -1 that open returned, and a failed flock closes the descriptor and puts back -1, so
// in both cases Held() is false.
FolderLock::FolderLock(const std::string& folder)
    : handle_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (handle_ >= 0 && flock(static_cast<int>(handle_), LOCK_EX) != 0) {
    close(static_cast<int>(handle_));
    handle_ = -1;
  }
}

FolderLock::~FolderLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));  // releases the lock
}

// Creates each prefix that ends at a "/" and then the whole path. Starting at 1 keeps an absolute
// path from asking for the empty prefix, so "/a/b" makes "/a", then "/a/b". EEXIST is not an
// error, and folders that already exist keep their own mode.
bool MakeFolders(const std::string& path) {
  for (size_t p = 1; p <= path.size(); ++p) {
    if (p != path.size() && path[p] != '/') continue;
    const std::string part = path.substr(0, p);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // The walk only proves that each mkdir succeeded or found a name; stat (which follows links)
  // decides whether the whole path is a folder now.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> ReadRegular(const std::string& path) {
  // O_NOFOLLOW makes open fail when the last name is a symbolic link, and the type check below
  // runs on this same descriptor.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  if (n < 0) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::string>> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    // Only a missing folder counts as empty; any other opendir failure is reported as unreadable.
    if (errno == ENOENT) return names;
    return std::nullopt;
  }
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

bool NameTaken(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::string Variable(const char* name) {
  const char* v = getenv(name);
  // A variable set to the empty string is treated as unset.
  return v && *v ? std::string(v) : std::string();
}

std::string UserDataFolder() {
  const std::string xdg = Variable("XDG_DATA_HOME");
  // Only an absolute path counts, as the base directory rules say.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/xiti";
  return Variable("HOME") + "/.local/share/xiti";
}

}  // namespace xiti::record_folder
