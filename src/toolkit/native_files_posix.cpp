// SPDX-License-Identifier: Apache-2.0
// The calls on on-disk names on Linux: flock on a folder, the XDG data
// folder.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/native_files.h"

namespace xiti::os {
namespace {

// Callers read errno straight into this, or copy it first, before any later call can overwrite it.
std::string SystemReason(int error) { return strerror(error); }

// What a thing that is not a regular file is, for a message.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISREG(mode)) return "a regular file";
  return "not a regular file";
}

// getpwuid gives null for a uid with no account entry; the text is then only "uid N", otherwise
// the name followed by "(uid N)".
std::string UserName(uid_t uid) {
  const passwd* user = getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return user && user->pw_name ? std::string(user->pw_name) + " (" + number + ")" : number;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder)
    : handle_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (handle_ < 0) {
    reason_ = SystemReason(errno);
    return;
  }
  int locked;
  // Without LOCK_NB, flock waits until another holder lets go; a signal during the wait gives
  // EINTR and the wait starts again, while any other error ends the loop with locked nonzero.
  while ((locked = flock(static_cast<int>(handle_), LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    reason_ = SystemReason(errno);
    close(static_cast<int>(handle_));
    // Set to -1 so that the destructor closes nothing; reason_ keeps the error text.
    handle_ = -1;
  }
}

FolderLock::~FolderLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));  // releases the lock
}

FolderState LookAtFolder(const std::string& folder) {
  struct stat st {};
  // lstat sees a symbolic link itself rather than its target; a missing name gives kMissing with
  // an empty reason.
  if (lstat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return {Found::kMissing, {}};
    return {Found::kRefused, SystemReason(errno)};
  }
  // stat follows the link and overwrites st with its target's; a link that leads nowhere is
  // refused, not reported missing.
  if (S_ISLNK(st.st_mode) && stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return {Found::kRefused, "a symbolic link to nothing"};
    return {Found::kRefused, "a symbolic link that cannot be followed: " + SystemReason(errno)};
  }
  if (!S_ISDIR(st.st_mode)) return {Found::kRefused, KindOf(st.st_mode) + ", not a folder"};
  // As ssh does with its keys: another user's folder (root's included) could
  // hold runs this user never made.
  if (st.st_uid != geteuid()) {
    return {Found::kRefused, "owned by " + UserName(st.st_uid) + "; only a folder owned by " +
                                 UserName(geteuid()) + ", who runs this, is used"};
  }
  return {Found::kPresent, {}};
}

// MakeFolders with its reason: empty when the folder is there now.
static std::string FolderMadeProblem(const std::string& path) {
  // p stops at each '/' and at the end, and starting from 1 skips the empty prefix of an absolute
  // path: "/a/b" makes "/a", then "/a/b".
  for (size_t p = 1; p <= path.size(); ++p) {
    if (p != path.size() && path[p] != '/') continue;
    const std::string part = path.substr(0, p);
    // EEXIST is accepted for every prefix, even one that is a file; the final stat decides. The
    // 0700 mode is further narrowed by the umask.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return part + ": " + SystemReason(errno);
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    const int error = errno;
    // errno is saved before lstat can change it; lstat succeeding where stat found nothing means
    // the name is a link that leads nowhere.
    if (error == ENOENT && lstat(path.c_str(), &st) == 0) return "a symbolic link to nothing";
    return SystemReason(error);
  }
  return S_ISDIR(st.st_mode) ? std::string() : KindOf(st.st_mode) + ", not a folder";
}

bool MakeFolders(const std::string& path, std::string* reason) {
  std::string problem = FolderMadeProblem(path);
  if (reason) *reason = problem;
  return problem.empty();
}

std::string WritableReason(const std::string& folder) {
  // AT_EACCESS checks with the effective ids; both write and search permission are needed to make
  // entries in the folder.
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return SystemReason(errno);
  return {};
}

FileBytes ReadRegularFile(const std::string& path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it is
  // then refused as no regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return {Found::kMissing, {}, {}};
    struct stat st {};
    // ELOOP also comes from too many links along the path; only when the last name is itself a
    // link is it reported as one.
    if (error == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return {Found::kRefused, {}, "a symbolic link, not a regular file"};
    }
    return {Found::kRefused, {}, SystemReason(error)};
  }
  FileBytes file;
  struct stat st {};
  // fstat checks the object that was actually opened, not whatever the name leads to now.
  if (fstat(fd, &st) != 0) {
    file.reason = SystemReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    file.reason = KindOf(st.st_mode) + ", not a regular file";
  } else {
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        file.reason = SystemReason(errno);
        break;
      }
      file.bytes.append(buffer, static_cast<size_t>(n));
    }
    // n is 0 only when the loop reached end of file; after a read error it is negative and found
    // stays as constructed.
    if (n == 0) file.found = Found::kPresent;
  }
  close(fd);
  // Bytes read before an error are dropped, so bytes come back only with kPresent.
  if (file.found != Found::kPresent) file.bytes.clear();
  return file;
}

FolderNames ListFolder(const std::string& folder) {
  FolderNames listed;
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    if (errno == ENOENT) {
      listed.found = Found::kMissing;
    } else {
      listed.reason = SystemReason(errno);
    }
    return listed;
  }
  // readdir returns null both at the end and on an error; errno is cleared before each call so
  // that only a nonzero value afterwards means an error.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    listed.names.emplace_back(entry->d_name);
    errno = 0;
  }
  if (errno != 0) {
    listed.reason = SystemReason(errno);
    // A listing cut short by an error returns no names at all.
    listed.names.clear();
  } else {
    listed.found = Found::kPresent;
  }
  closedir(dir);
  return listed;
}

std::string NotRegularReason(const std::string& path) {
  struct stat st {};
  // lstat makes a symbolic link count as not regular; an empty result means a regular file.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "missing" : SystemReason(errno);
  return S_ISREG(st.st_mode) ? std::string() : KindOf(st.st_mode);
}

bool NameTaken(const std::string& path) {
  struct stat st {};
  // A link that leads nowhere still counts as taken; any lstat failure, a refused permission
  // included, gives false.
  return lstat(path.c_str(), &st) == 0;
}

std::string RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0 ? std::string() : SystemReason(errno);
}

std::string Variable(const char* name) {
  const char* v = getenv(name);
  // A variable that is set but empty counts as unset.
  return v && *v ? std::string(v) : std::string();
}

std::string UserDataFolder() {
  const std::string xdg = Variable("XDG_DATA_HOME");
  // Only an absolute path counts, as the base directory rules say.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/xiti";
  const std::string home = Variable("HOME");
  // Never "/.local/share/xiti" for a HOME that is unset.
  if (home.empty() || home[0] != '/') return {};
  return home + "/.local/share/xiti";
}

std::string NoUserDataFolderReason() {
  // HOME is read again: empty means unset, and anything else got here only by not starting with
  // '/'.
  return Variable("HOME").empty() ? "HOME is not set" : "HOME is not an absolute path";
}

}  // namespace xiti::os
