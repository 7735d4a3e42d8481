// The file table's system calls on Linux (and other POSIX systems): names
// are UTF-8 on disk, share modes are left to the file table.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "toolkit/codec.h"
#include "toolkit/files_os.h"

namespace xiti::os {
namespace {

std::atomic<uint32_t> g_replace_counter{0};

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool PWriteAll(int fd, std::string_view data, int64_t offset) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = pwrite(fd, data.data() + done, data.size() - done,
                             static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = write(fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Reads [offset, offset + max_bytes) of the file; false on a read error.
bool PReadUpTo(int fd, int64_t offset, int64_t max_bytes, std::string* out) {
  out->clear();
  if (max_bytes <= 0) return true;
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

// The value of XDG_DESKTOP_DIR in the user-dirs file, "$HOME" expanded.
std::string XdgDesktopFolder(const std::string& home) {
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string dirs =
      (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return home + "/Desktop";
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

NativeFile CreateNew(std::string_view name, Share share, FileId* id) {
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

std::optional<FileId> TargetId(std::string_view name) {
  const auto native = NativeName(name);
  if (!native) return std::nullopt;
  struct stat st {};
  if (stat(native->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return IdOf(st);
}

bool ReplaceWith(std::string_view name, std::initializer_list<std::string_view> parts) {
  const auto native = NativeName(name);
  if (!native) return false;
  mode_t mode = 0666;
  bool keep_mode = false;
  struct stat st {};
  if (lstat(native->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    struct stat target {};
    if (stat(native->c_str(), &target) == 0) {
      if (S_ISDIR(target.st_mode)) return false;
      if (!S_ISLNK(st.st_mode)) {
        mode = target.st_mode & 07777;
        keep_mode = true;
      }
    }
  }
  // A fresh name beside the file; O_EXCL never follows or reuses anything.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%d-%u.xiti-new", static_cast<int>(getpid()),
             g_replace_counter.fetch_add(1));
    temp = *native + suffix;
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  for (std::string_view part : parts) {
    if (!part.empty() && !WriteAll(fd, part)) {
      ok = false;
      break;
    }
  }
  if (ok && keep_mode) fchmod(fd, mode);
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), native->c_str()) != 0) ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The folder is not flushed: after a crash the name holds either the old
  // or the new file, both whole, which is all that is promised.
  return true;
}

bool Remove(std::string_view name) {
  const auto native = NativeName(name);
  return native && unlink(native->c_str()) == 0;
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
  if (folder == Folder::kDesktop) {
    const char* home = getenv("HOME");
    if (!home || !*home) return std::nullopt;
    native = XdgDesktopFolder(home);
  } else if (folder == Folder::kTemp) {
    const char* tmp = getenv("TMPDIR");
    native = (tmp && *tmp) ? tmp : "/tmp";
  } else {
    return std::nullopt;
  }
  return NameFromNative(native);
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
