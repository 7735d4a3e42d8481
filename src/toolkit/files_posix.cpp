// SPDX-License-Identifier: Apache-2.0
// The file table's system calls on Linux (and other POSIX systems): names
// are UTF-8 on disk, share modes are left to the file table.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

#include "toolkit/codec.h"
#include "toolkit/files_os.h"
#include "toolkit/native_files.h"
#include "toolkit/temporary_files.h"

namespace xiti::os {
namespace {

std::atomic<uint32_t> g_replace_counter{0};

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Writes all of data through write_some(bytes, count, done), a write(2)-like
// call told how much is already written; retries interrupted calls.
template <typename WriteSome>
bool WriteWhole(std::string_view data, WriteSome write_some) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = write_some(data.data() + done, data.size() - done, done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool PWriteAll(int fd, std::string_view data, int64_t offset) {
  return WriteWhole(data, [fd, offset](const char* bytes, size_t count, size_t done) {
    return pwrite(fd, bytes, count, static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

bool WriteAll(int fd, std::string_view data) {
  return WriteWhole(
      data, [fd](const char* bytes, size_t count, size_t) { return write(fd, bytes, count); });
}

// Makes room for bytes in out, asking for huge pages where the buffer is
// large: a fresh buffer of small pages costs one page fault per 4 KB, which
// for a large file costs more than the read itself.
void ReserveForRead(size_t bytes, std::string* out) {
  constexpr size_t kHugePage = size_t{2} << 20;
  out->reserve(bytes);
  if (bytes < 4 * kHugePage) return;
  // Only whole huge pages inside the buffer; the advice is a hint, and a
  // system without huge pages reads the same bytes without it.
  const uintptr_t start = reinterpret_cast<uintptr_t>(out->data());
  const uintptr_t first = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  const uintptr_t last = (start + bytes) & ~uintptr_t{kHugePage - 1};
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Reads [offset, offset + max_bytes) of the file; false on a read error.
bool PReadUpTo(int fd, int64_t offset, int64_t max_bytes, std::string* out) {
  out->clear();
  if (max_bytes <= 0) return true;
  ReserveForRead(static_cast<size_t>(max_bytes), out);
  out->resize(static_cast<size_t>(max_bytes));
  size_t got = 0;
  while (got < out->size()) {
    const ssize_t r = pread(fd, out->data() + got, out->size() - got,
                            static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      out->clear();
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out->resize(got);
  return true;
}

// The value of key (XDG_DESKTOP_DIR, say) in the user-dirs file, "$HOME"
// expanded; home + "/" + standard when it is not set there.
std::string XdgUserFolder(const std::string& home, const std::string& key, const char* standard) {
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string dirs =
      (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return home + "/" + standard;
}

// Keeps the old file's owner and group on the new one where the system lets
// this user, and its mode. When the owner cannot be kept, every class of user
// that could read the old file can read the new one: the old owner then
// reads it as one of the others.
Ownership KeepOwnerAndMode(int fd, const struct stat& old_file) {
  mode_t mode = old_file.st_mode & 07777;
  Ownership ownership = Ownership::kKept;
  if (old_file.st_uid != geteuid() || old_file.st_gid != getegid()) {
    if (fchown(fd, old_file.st_uid, old_file.st_gid) != 0) {
      ownership = Ownership::kOwnerLost;
      const bool group_kept = fchown(fd, static_cast<uid_t>(-1), old_file.st_gid) == 0;
      mode &= 0777;  // no set-id bits on a file of another owner
      if (mode & S_IRUSR) mode |= S_IROTH;
      if (!group_kept && (mode & S_IRGRP)) mode |= S_IROTH;
    }
  }
  fchmod(fd, mode);
  return ownership;
}

// A new file in a folder, unnamed while it is written where the file system
// allows (nothing is left behind even when the process is killed), and
// otherwise under a short hidden name. Name() gives it a short name;
// RenameOver moves it onto its final name. Destroying it before that removes
// whatever name it has.
class NewFileBeside {
 public:
  explicit NewFileBeside(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    // The usual mode of a new file; the caller sets the mode it keeps.
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    unnamed_ = false;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      path_ = ShortName();
      // Private while it has a name and is being written.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      path_.clear();
    } else {
      private_ = true;
      slot_ = RegisterTemporaryFile(path_);
    }
  }
  NewFileBeside(const NewFileBeside&) = delete;
  NewFileBeside& operator=(const NewFileBeside&) = delete;
  ~NewFileBeside() {
    if (!path_.empty()) unlink(path_.c_str());
    ForgetTemporaryFile(slot_);
    if (fd_ >= 0) close(fd_);
  }

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Whether it was made private rather than with the usual mode.
  bool made_private() const { return private_; }

  bool Name() {
    if (!unnamed_) return !path_.empty();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = ShortName();
      char proc[64];
      snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
      if (linkat(AT_FDCWD, proc, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        path_ = candidate;
        unnamed_ = false;
        // Removed should the run be interrupted before the rename.
        slot_ = RegisterTemporaryFile(path_);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  bool RenameOver(const std::string& target) {
    if (path_.empty() || rename(path_.c_str(), target.c_str()) != 0) return false;
    Named();
    return true;
  }

  // Gives the file the name target, which must not exist yet (not even as a
  // symbolic link); false leaves target as it was.
  bool LinkAs(const std::string& target) {
    if (unnamed_) {
      char proc[64];
      snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
      return linkat(AT_FDCWD, proc, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    if (path_.empty()) return false;
    if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      // Without the no-replace rename, a hard link refuses an existing name.
      if ((errno != EINVAL && errno != ENOSYS) || link(path_.c_str(), target.c_str()) != 0) {
        return false;
      }
      unlink(path_.c_str());
    }
    Named();
    return true;
  }

 private:
  std::string ShortName() const {
    char name[48];
    snprintf(name, sizeof name, ".xiti-%x-%x.tmp", static_cast<unsigned>(getpid()),
             g_replace_counter.fetch_add(1));
    return folder_ + name;
  }

  // It has its final name: nothing to remove any more.
  void Named() {
    path_.clear();
    ForgetTemporaryFile(slot_);
    slot_ = -1;
  }

  std::string folder_;
  std::string path_;  // the name it has now, empty while unnamed
  int slot_ = -1;     // its entry among the temporary files, while named
  int fd_ = -1;
  bool unnamed_ = true;
  bool private_ = false;
};

// The mode a new file gets from this process: 0666 less the umask, which is
// read without changing it.
mode_t UsualNewFileMode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

// Brings the open file's permission bits within what access allows.
void LimitAccess(int fd, FileAccess access) {
  if (access == FileAccess::kUsual) return;
  if (access == FileAccess::kPrivate) {
    fchmod(fd, 0600);
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~0644) != 0) fchmod(fd, st.st_mode & 0644);
}

}  // namespace

bool SystemEnforcesSharing() { return false; }

NativeFile Open(std::string_view name, OpenMode open_mode, Share share, FileId* id) {
  const int mode = static_cast<int>(open_mode);
  const auto native = NativeName(name);
  if (!native) return kNoFile;
  static constexpr int kFlags[] = {
      0, O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_CREAT, O_WRONLY | O_CREAT, O_RDWR | O_CREAT};
  // Without O_NONBLOCK, opening a named pipe that nobody writes would wait
  // for ever; the flag comes off again once the file is open.
  const int fd = open(native->c_str(), kFlags[mode] | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return kNoFile;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return kNoFile;
  }
  const int status_flags = fcntl(fd, F_GETFL);
  if (status_flags != -1) fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK);
  *id = IdOf(st);
  return fd;
}

NativeFile CreateNew(std::string_view name, Share, Visibility, FileId* id) {
  const auto native = NativeName(name);
  if (!native) return kNoFile;
  // O_EXCL with O_CREAT fails on any existing name, a link included.
  const int fd = open(native->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return kNoFile;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    unlink(native->c_str());
    return kNoFile;
  }
  *id = IdOf(st);
  return fd;
}

// A name that begins with "." is what hides a file here.
bool SetVisibility(NativeFile, Visibility) { return true; }

void Close(NativeFile file) { close(static_cast<int>(file)); }

bool WriteAt(NativeFile file, std::string_view data, int64_t offset) {
  return PWriteAll(static_cast<int>(file), data, offset);
}

bool ReadAt(NativeFile file, int64_t offset, int64_t max_bytes, std::string* out) {
  return PReadUpTo(static_cast<int>(file), offset, max_bytes, out);
}

int64_t Length(NativeFile file) {
  struct stat st {};
  if (fstat(static_cast<int>(file), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool Truncate(NativeFile file) { return ftruncate(static_cast<int>(file), 0) == 0; }

bool Flush(NativeFile file) { return fsync(static_cast<int>(file)) == 0; }

Entry Lookup(std::string_view name, FileId* id) {
  const auto native = NativeName(name);
  if (!native) return Entry::kMissing;
  struct stat st {};
  if (lstat(native->c_str(), &st) != 0) return Entry::kMissing;
  *id = IdOf(st);
  if (S_ISDIR(st.st_mode)) return Entry::kFolder;
  if (S_ISLNK(st.st_mode)) return Entry::kLink;
  if (S_ISREG(st.st_mode)) return Entry::kFile;
  return Entry::kOther;
}

Entry LookupTarget(std::string_view name) {
  const auto native = NativeName(name);
  if (!native) return Entry::kMissing;
  struct stat st {};
  if (stat(native->c_str(), &st) != 0) return Entry::kMissing;
  if (S_ISDIR(st.st_mode)) return Entry::kFolder;
  if (S_ISREG(st.st_mode)) return Entry::kFile;
  return Entry::kOther;
}

bool MayWrite(std::string_view name) {
  const auto native = NativeName(name);
  if (!native) return false;
  struct stat st {};
  // No write bit at all, or none for this user (root may write anything, so
  // the bits decide for it).
  return stat(native->c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
         access(native->c_str(), W_OK) == 0;
}

bool MayWriteInFolder(std::string_view folder) {
  const auto native = NativeName(folder);
  return native && access(native->c_str(), W_OK) == 0;
}

bool OnlySharingRefuses(std::string_view) { return false; }

std::string LastFailure() {
  const int error = errno;
  if (error == 0) return std::string();
  char buffer[256];
  // The GNU strerror_r gives the text, in the user's language where the
  // program took it from the environment.
  return std::string(strerror_r(error, buffer, sizeof buffer));
}

std::optional<unsigned> PermissionBits(std::string_view name) {
  const auto native = NativeName(name);
  if (!native) return std::nullopt;
  struct stat st {};
  if (stat(native->c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::optional<FileId> TargetId(std::string_view name) {
  const auto native = NativeName(name);
  if (!native) return std::nullopt;
  struct stat st {};
  if (stat(native->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return IdOf(st);
}

// A new file written beside the name it is to replace, not yet flushed.
struct PendingReplace {
  explicit PendingReplace(const std::string& folder) : temp(folder) {}
  std::string native;  // the name to replace
  NewFileBeside temp;
  Ownership ownership = Ownership::kKept;
  std::optional<bool> flushed;  // how Flush went, once it has run
};

void PendingReplaceDeleter::operator()(PendingReplace* pending) const { delete pending; }

PendingReplacePtr BeginReplace(std::string_view name, std::initializer_list<std::string_view> parts,
                               FileAccess access) {
  const auto native = NativeName(name);
  if (!native) return nullptr;
  std::optional<struct stat> old_file;  // what to keep: mode, owner, group
  struct stat st {};
  if (lstat(native->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return nullptr;
    struct stat target {};
    if (stat(native->c_str(), &target) == 0) {
      if (S_ISDIR(target.st_mode)) return nullptr;
      if (!S_ISLNK(st.st_mode)) old_file = target;
    }
  }
  const size_t slash = native->rfind('/');
  const std::string folder = slash == std::string::npos ? "." : native->substr(0, slash + 1);
  PendingReplacePtr pending(new PendingReplace(folder));
  pending->native = *native;
  if (!pending->temp.open()) return nullptr;
  for (std::string_view part : parts) {
    if (!part.empty() && !WriteAll(pending->temp.fd(), part)) return nullptr;
  }
  if (old_file) {
    pending->ownership = KeepOwnerAndMode(pending->temp.fd(), *old_file);
  } else if (pending->temp.made_private()) {
    fchmod(pending->temp.fd(), UsualNewFileMode());
  }
  LimitAccess(pending->temp.fd(), access);
  return pending;
}

bool Flush(PendingReplace& pending) {
  if (!pending.flushed) pending.flushed = fsync(pending.temp.fd()) == 0;
  return *pending.flushed;
}

ReplaceResult FinishReplace(PendingReplacePtr pending, const ReplaceOptions& options) {
  ReplaceResult result;
  if (!pending) return result;
  result.ownership = pending->ownership;
  NewFileBeside& temp = pending->temp;
  bool ok = Flush(*pending);
  if (ok && options.claim_new_file) {
    const int copy = fcntl(temp.fd(), F_DUPFD_CLOEXEC, 0);
    ok = copy >= 0 && SheetClaim::Adopt(copy, result.claim);
    if (copy >= 0 && !ok) close(copy);
  }
  if (ok && !temp.Name()) ok = false;
  if (ok) HoldBeforeNamingForTest();
  if (ok && options.still_same && !options.still_same()) {
    result.status = ReplaceStatus::kChanged;
    result.claim.Release();
    return result;  // temp removes its name
  }
  if (ok && !temp.RenameOver(pending->native)) ok = false;
  if (!ok) {
    result.claim.Release();
    return result;
  }
  // The folder is not flushed: after a crash the name holds either the old
  // or the new file, both whole, which is all that is promised.
  result.status = ReplaceStatus::kReplaced;
  return result;
}

// A file of NewFileWriter: written beside its name, unnamed where the file
// system allows.
struct NewFile {
  explicit NewFile(const std::string& folder) : temp(folder) {}
  NewFileBeside temp;
  bool settled = false;  // its mode set and, where asked, flushed
};

void NewFileDeleter::operator()(NewFile* file) const { delete file; }

NewFilePtr BeginNew(std::string_view folder) {
  std::string native_folder = ".";
  if (!folder.empty()) {
    const auto native = NativeName(folder);
    if (!native) return nullptr;
    native_folder = *native;
  }
  NewFilePtr file(new NewFile(native_folder));
  if (!file->temp.open()) return nullptr;
  return file;
}

bool AppendNew(NewFile& file, std::string_view bytes) { return WriteAll(file.temp.fd(), bytes); }

NewFileNaming NameNew(NewFile& file, std::string_view name, Durability durability,
                      FileAccess access, unsigned mode_limit) {
  const auto native = NativeName(name);
  if (!native) return NewFileNaming::kFailed;
  if (!file.settled) {
    fchmod(file.temp.fd(), UsualNewFileMode() & static_cast<mode_t>(mode_limit));
    LimitAccess(file.temp.fd(), access);
    if (durability == Durability::kFlushed && fsync(file.temp.fd()) != 0) {
      return NewFileNaming::kFailed;
    }
    file.settled = true;
    HoldBeforeNamingForTest();
  }
  if (file.temp.LinkAs(*native)) return NewFileNaming::kNamed;
  return errno == EEXIST ? NewFileNaming::kTaken : NewFileNaming::kFailed;
}

bool WriteNew(std::string_view name, std::initializer_list<std::string_view> parts,
              FileAccess access) {
  const auto native = NativeName(name);
  if (!native) return false;
  struct stat st {};
  if (lstat(native->c_str(), &st) == 0) return false;
  // Written whole beside the name and only then linked to it: an interrupted
  // run never leaves part of the file under its name.
  NewFilePtr file = BeginNew(FolderPart(name));
  if (!file) return false;
  for (std::string_view part : parts) {
    if (!part.empty() && !AppendNew(*file, part)) return false;
  }
  return NameNew(*file, name, Durability::kFlushed, access, 0777) == NewFileNaming::kNamed;
}

bool Remove(std::string_view name) {
  const auto native = NativeName(name);
  return native && RemoveFile(*native).empty();
}

bool RenameNoReplace(std::string_view old_name, std::string_view new_name) {
  const auto from = NativeName(old_name);
  const auto to = NativeName(new_name);
  if (!from || !to) return false;
  if (renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link also refuses an
  // existing target in one step.
  if (link(from->c_str(), to->c_str()) != 0) return false;
  if (unlink(from->c_str()) != 0) {
    unlink(to->c_str());
    return false;
  }
  return true;
}

std::optional<Text> FolderPath(Folder folder) {
  std::string native;
  if (folder == Folder::kDesktop || folder == Folder::kDocuments) {
    const char* home = getenv("HOME");
    if (!home || !*home) return std::nullopt;
    native = folder == Folder::kDesktop ? XdgUserFolder(home, "XDG_DESKTOP_DIR", "Desktop")
                                        : XdgUserFolder(home, "XDG_DOCUMENTS_DIR", "Documents");
  } else if (folder == Folder::kTemp) {
    const char* tmp = getenv("TMPDIR");
    native = (tmp && *tmp) ? tmp : "/tmp";
  } else {
    return std::nullopt;
  }
  return NameFromNative(native);
}

namespace {

FileIdentity IdentityOfStat(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(NativeFile file) {
  struct stat st {};
  if (fstat(static_cast<int>(file), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityOfPath(std::string_view name) {
  const auto native = NativeName(name);
  if (!native || native->empty()) return std::nullopt;
  struct stat st {};
  if (stat(native->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOfStat(st);
}

ClaimStatus OpenForClaim(std::string_view name, NativeFile* file) {
  const auto native = NativeName(name);
  if (!native || native->empty()) return ClaimStatus::kRefused;
  // O_NONBLOCK: a named pipe put in a sheet's place must not hang the run.
  const int fd = open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ClaimStatus::kMissing : ClaimStatus::kRefused;
  *file = fd;
  return ClaimStatus::kClaimed;
}

bool LockExclusive(NativeFile file) {
  for (;;) {
    if (flock(static_cast<int>(file), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool IsAbsolute(std::string_view name) { return !name.empty() && name[0] == '/'; }

std::optional<Text> CurrentFolder() {
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer)) return std::nullopt;
  return NameFromNative(buffer);
}

bool ChangeFolder(std::string_view gbk_folder) {
  const auto native = NativeName(gbk_folder);
  return native && chdir(native->c_str()) == 0;
}

}  // namespace xiti::os
