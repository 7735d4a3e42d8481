// SPDX-License-Identifier: Apache-2.0
#include "toolkit/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "toolkit/codec.h"
#include "toolkit/temporary_files.h"

namespace xiti {
namespace {

enum class Kind { kDisk, kMemory };

// One open file. Every member below mu is guarded by mu.
struct Entry {
  std::mutex mu;
  Kind kind = Kind::kDisk;
  int fd = -1;
  bool closed = false;
  int64_t position = 0;
  std::string memory;  // contents of a memory file
  // Share bookkeeping of a disk file.
  bool can_read = false;
  bool can_write = false;
  Share share = Share::kReadWrite;
  dev_t dev = 0;
  ino_t ino = 0;
};

bool ShareAllowsRead(Share share) { return share == Share::kReadWrite || share == Share::kRead; }
bool ShareAllowsWrite(Share share) { return share == Share::kReadWrite || share == Share::kWrite; }
bool ValidShare(Share share) {
  return static_cast<int>(share) >= 1 && static_cast<int>(share) <= 4;
}

class FileTable {
 public:
  static FileTable& Get() {
    // Never destroyed: background tasks may still use it at exit.
    static FileTable* table = new FileTable;
    return *table;
  }

  std::shared_ptr<Entry> Find(FileHandle h) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = entries_.find(h);
    return it == entries_.end() ? nullptr : it->second;
  }

  // Adds a disk entry when its access and share agree with every open of the
  // same file; 0 otherwise.
  FileHandle AddDisk(std::shared_ptr<Entry> e) {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [h, other] : entries_) {
      if (other->kind != Kind::kDisk || other->dev != e->dev || other->ino != e->ino) {
        continue;
      }
      if (e->can_read && !ShareAllowsRead(other->share)) return 0;
      if (e->can_write && !ShareAllowsWrite(other->share)) return 0;
      if (other->can_read && !ShareAllowsRead(e->share)) return 0;
      if (other->can_write && !ShareAllowsWrite(e->share)) return 0;
    }
    return AddLocked(std::move(e));
  }

  FileHandle AddMemory(std::shared_ptr<Entry> e) {
    std::lock_guard<std::mutex> lock(mu_);
    return AddLocked(std::move(e));
  }

  std::shared_ptr<Entry> Remove(FileHandle h) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = entries_.find(h);
    if (it == entries_.end()) return nullptr;
    auto e = it->second;
    entries_.erase(it);
    return e;
  }

  // True when some open of the file forbids others to write (or delete) it.
  bool HeldAgainstWriting(dev_t dev, ino_t ino) {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [h, other] : entries_) {
      if (other->kind == Kind::kDisk && other->dev == dev && other->ino == ino &&
          !ShareAllowsWrite(other->share)) {
        return true;
      }
    }
    return false;
  }

  bool IsOpen(dev_t dev, ino_t ino) {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [h, other] : entries_) {
      if (other->kind == Kind::kDisk && other->dev == dev && other->ino == ino) return true;
    }
    return false;
  }

 private:
  FileHandle AddLocked(std::shared_ptr<Entry> e) {
    FileHandle h = ++last_handle_;
    if (h == 0) h = ++last_handle_;  // after 2^32 opens; 0 is never a handle
    entries_.emplace(h, std::move(e));
    return h;
  }

  std::mutex mu_;
  FileHandle last_handle_ = 0;                                      // guarded by mu_
  std::unordered_map<FileHandle, std::shared_ptr<Entry>> entries_;  // guarded by mu_
};

// Looks a handle up and locks its entry; empty when the handle is invalid.
struct Locked {
  std::shared_ptr<Entry> entry;
  std::unique_lock<std::mutex> lock;
  explicit operator bool() const { return entry != nullptr; }
  Entry* operator->() const { return entry.get(); }
};

Locked LockHandle(FileHandle h) {
  Locked l;
  if (h == 0) return l;
  auto e = FileTable::Get().Find(h);
  if (!e) return l;
  l.lock = std::unique_lock<std::mutex>(e->mu);
  if (e->closed) {
    l.lock.unlock();
    return Locked{};
  }
  l.entry = std::move(e);
  return l;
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

// Where the text of bytes stops: at a zero byte or 0x1A, stepping over
// two-byte characters; a first byte followed by a zero byte is dropped with
// it (the stop then lies at the first byte and the position after it).
// bytes.size() when nothing stops it.
size_t TextStop(std::string_view bytes, size_t* stop_position) {
  const size_t size = bytes.size();
  *stop_position = size;
  // Most texts hold neither stop byte: two memchr passes tell, and only a
  // text that holds one is walked character by character.
  const bool may_stop = std::memchr(bytes.data(), 0x00, size) != nullptr ||
                        std::memchr(bytes.data(), 0x1A, size) != nullptr;
  size_t i = may_stop ? 0 : size;
  while (i < size) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x00 || b == 0x1A) {
      *stop_position = i;
      return i;
    }
    if (b >= 0x80) {
      if (i + 1 < size && bytes[i + 1] == '\0') {
        *stop_position = i + 1;
        return i;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  return size;
}

int64_t CurrentLength(Entry& e) {
  if (e.kind == Kind::kMemory) return static_cast<int64_t>(e.memory.size());
  struct stat st {};
  if (fstat(e.fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Writes the pieces at the entry's position (the entry is locked).
bool WritePieces(Entry& e, std::initializer_list<std::string_view> parts, bool line_ends) {
  const int64_t start = e.position;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    for (int round = 0; round < (line_ends ? 2 : 1); ++round) {
      const std::string_view data = round == 0 ? part : std::string_view("\r\n");
      if (e.kind == Kind::kMemory) {
        const size_t end = static_cast<size_t>(e.position) + data.size();
        if (e.memory.size() < end) e.memory.resize(end);
        std::memcpy(e.memory.data() + e.position, data.data(), data.size());
      } else if (!PWriteAll(e.fd, data, e.position)) {
        e.position = start;
        return false;
      }
      e.position += static_cast<int64_t>(data.size());
    }
  }
  return true;
}

bool WriteHandle(FileHandle h, std::initializer_list<std::string_view> parts, bool line_ends) {
  Locked l = LockHandle(h);
  if (!l) return false;
  return WritePieces(*l.entry, parts, line_ends);
}

std::atomic<uint32_t> g_temp_counter{0};
std::atomic<uint32_t> g_replace_counter{0};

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

Text WithSlash(Text folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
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

}  // namespace

std::optional<std::string> NativeName(std::string_view gbk_name) {
  return GbkToUtf8Exact(gbk_name);
}

std::optional<Text> NameFromNative(std::string_view native_name) {
  return Utf8ToGbkExact(native_name);
}

FileHandle OpenDiskFile(std::string_view name, OpenMode open_mode, Share share) {
  const int mode = static_cast<int>(open_mode);
  if (name.empty() || mode < 1 || mode > 6 || !ValidShare(share)) return 0;
  const auto native = NativeName(name);
  if (!native) return 0;
  static constexpr int kFlags[] = {
      0, O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_CREAT, O_WRONLY | O_CREAT, O_RDWR | O_CREAT};
  // Without O_NONBLOCK, opening a named pipe that nobody writes would wait
  // for ever; the flag comes off again once the file is open.
  const int fd = open(native->c_str(), kFlags[mode] | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return 0;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return 0;
  }
  const int status_flags = fcntl(fd, F_GETFL);
  if (status_flags != -1) fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK);
  auto e = std::make_shared<Entry>();
  e->kind = Kind::kDisk;
  e->fd = fd;
  e->can_read = open_mode == OpenMode::kRead || open_mode == OpenMode::kReadWrite ||
                open_mode == OpenMode::kReadWriteCreate;
  e->can_write = open_mode != OpenMode::kRead;
  e->share = share;
  e->dev = st.st_dev;
  e->ino = st.st_ino;
  // Lock the entry before it becomes visible, so that nobody uses the file
  // before a truncating open has truncated it.
  std::unique_lock<std::mutex> lock(e->mu);
  const FileHandle h = FileTable::Get().AddDisk(e);
  if (h == 0) {
    close(fd);
    return 0;
  }
  if (open_mode == OpenMode::kWriteTruncate && ftruncate(fd, 0) != 0) {
    e->closed = true;
    close(fd);
    e->fd = -1;
    lock.unlock();
    FileTable::Get().Remove(h);
    return 0;
  }
  return h;
}

FileHandle CreateNewDiskFile(std::string_view name, Share share) {
  if (name.empty() || !ValidShare(share)) return 0;
  const auto native = NativeName(name);
  if (!native) return 0;
  // O_EXCL with O_CREAT fails on any existing name, a link included.
  const int fd = open(native->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    unlink(native->c_str());
    return 0;
  }
  auto e = std::make_shared<Entry>();
  e->kind = Kind::kDisk;
  e->fd = fd;
  e->can_write = true;
  e->share = share;
  e->dev = st.st_dev;
  e->ino = st.st_ino;
  const FileHandle h = FileTable::Get().AddDisk(std::move(e));
  if (h == 0) {  // a brand-new inode cannot be held by another open
    close(fd);
    unlink(native->c_str());
  }
  return h;
}

FileHandle OpenMemoryFile() {
  auto e = std::make_shared<Entry>();
  e->kind = Kind::kMemory;
  return FileTable::Get().AddMemory(std::move(e));
}

void CloseFile(FileHandle handle) {
  if (handle == 0) return;
  auto e = FileTable::Get().Remove(handle);
  if (!e) return;
  std::lock_guard<std::mutex> lock(e->mu);
  e->closed = true;
  if (e->fd >= 0) {
    close(e->fd);
    e->fd = -1;
  }
  std::string().swap(e->memory);
}

bool SeekToStart(FileHandle handle) {
  Locked l = LockHandle(handle);
  if (!l) return false;
  l->position = 0;
  return true;
}

Text ReadAllText(FileHandle handle) {
  Locked l = LockHandle(handle);
  if (!l) return Text();
  Entry& e = *l.entry;
  const int64_t n = CurrentLength(e);
  if (n <= 0) return Text();
  if (n > kMaxFileBytes) {  // too large to be one text
    e.position = n;
    return Text();
  }
  std::string bytes;
  if (e.kind == Kind::kMemory) {
    if (e.position < n)
      bytes = e.memory.substr(static_cast<size_t>(e.position), static_cast<size_t>(n));
  } else if (e.fd < 0 || !PReadUpTo(e.fd, e.position, n, &bytes)) {
    e.position = n;
    return Text();
  }
  const size_t size = bytes.size();
  size_t stop_position = size;
  const size_t stop = TextStop(bytes, &stop_position);
  if (stop < size) {
    e.position += static_cast<int64_t>(stop_position);
    bytes.resize(stop);
  } else {
    e.position += static_cast<int64_t>(size);
  }
  return bytes;
}

std::string_view TextOfBytes(std::string_view bytes) {
  size_t stop_position = 0;
  return bytes.substr(0, TextStop(bytes, &stop_position));
}

ByteBuffer ReadAllBytes(FileHandle handle) {
  Locked l = LockHandle(handle);
  if (!l) return ByteBuffer();
  Entry& e = *l.entry;
  const int64_t n = CurrentLength(e);
  if (n <= 0 || n > kMaxFileBytes) return ByteBuffer();
  std::string bytes;
  if (e.kind == Kind::kMemory) {
    if (e.position < n) bytes = e.memory.substr(static_cast<size_t>(e.position));
  } else if (e.fd < 0 || !PReadUpTo(e.fd, e.position, n - e.position, &bytes)) {
    return ByteBuffer();
  }
  e.position += static_cast<int64_t>(bytes.size());
  return bytes;
}

bool WriteText(FileHandle handle, std::initializer_list<std::string_view> parts) {
  return WriteHandle(handle, parts, false);
}

bool WriteLine(FileHandle handle, std::initializer_list<std::string_view> parts) {
  return WriteHandle(handle, parts, true);
}

bool WriteBytes(FileHandle handle, std::initializer_list<std::string_view> parts) {
  return WriteHandle(handle, parts, false);
}

std::optional<Text> ReadDiskText(std::string_view name) {
  const FileHandle h = OpenDiskFile(name, OpenMode::kRead, Share::kReadWrite);
  if (h == 0) return std::nullopt;
  Text text = ReadAllText(h);
  CloseFile(h);
  return text;
}

std::optional<ByteBuffer> ReadDiskBytes(std::string_view name) {
  const FileHandle h = OpenDiskFile(name, OpenMode::kRead, Share::kReadWrite);
  if (h == 0) return std::nullopt;
  ByteBuffer bytes = ReadAllBytes(h);
  CloseFile(h);
  return bytes;
}

bool WriteWholeFile(std::string_view name, std::initializer_list<std::string_view> parts) {
  const FileHandle h = OpenDiskFile(name, OpenMode::kWriteTruncate, Share::kNone);
  if (h == 0) return false;
  const bool ok = WriteBytes(h, parts);
  CloseFile(h);
  return ok;
}

bool ReplaceFileContents(std::string_view name, std::initializer_list<std::string_view> parts) {
  return ReplaceFile(name, parts, ReplaceOptions{}).status == ReplaceStatus::kReplaced;
}

ReplaceResult ReplaceFile(std::string_view name, std::initializer_list<std::string_view> parts,
                          const ReplaceOptions& options) {
  ReplaceResult result;
  if (name.empty()) return result;
  const auto native = NativeName(name);
  if (!native) return result;
  std::optional<struct stat> old_file;  // what to keep: mode, owner, group
  struct stat st {};
  if (lstat(native->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return result;
    struct stat target {};
    if (stat(native->c_str(), &target) == 0) {
      if (S_ISDIR(target.st_mode)) return result;
      // A file that another open of this process holds against writing stays.
      if (FileTable::Get().HeldAgainstWriting(target.st_dev, target.st_ino)) return result;
      if (!S_ISLNK(st.st_mode)) old_file = target;
    }
  }
  const size_t slash = native->rfind('/');
  const std::string folder = slash == std::string::npos ? "." : native->substr(0, slash + 1);
  NewFileBeside temp(folder);
  if (!temp.open()) return result;
  bool ok = true;
  for (std::string_view part : parts) {
    if (!part.empty() && !WriteAll(temp.fd(), part)) {
      ok = false;
      break;
    }
  }
  if (ok && old_file) {
    result.ownership = KeepOwnerAndMode(temp.fd(), *old_file);
  } else if (ok && temp.made_private()) {
    fchmod(temp.fd(), UsualNewFileMode());
  }
  if (ok && fsync(temp.fd()) != 0) ok = false;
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
  if (ok && !temp.RenameOver(*native)) ok = false;
  if (!ok) {
    result.claim.Release();
    return result;
  }
  // The folder is not flushed: after a crash the name holds either the old
  // or the new file, both whole, which is all that is promised.
  result.status = ReplaceStatus::kReplaced;
  return result;
}

bool WriteNewFile(std::string_view name, std::initializer_list<std::string_view> parts) {
  if (name.empty()) return false;
  const auto native = NativeName(name);
  if (!native) return false;
  struct stat st {};
  if (lstat(native->c_str(), &st) == 0) return false;
  // Written whole beside the name and only then linked to it: an interrupted
  // run never leaves part of the file under its name.
  const size_t slash = native->rfind('/');
  NewFileBeside temp(slash == std::string::npos ? "." : native->substr(0, slash + 1));
  if (!temp.open()) return false;
  for (std::string_view part : parts) {
    if (!part.empty() && !WriteAll(temp.fd(), part)) return false;
  }
  if (temp.made_private()) fchmod(temp.fd(), UsualNewFileMode());
  if (fsync(temp.fd()) != 0) return false;
  HoldBeforeNamingForTest();
  return temp.LinkAs(*native);
}

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  const auto native = NativeName(name);
  if (!native) return false;
  struct stat st {};
  return lstat(native->c_str(), &st) == 0;
}

bool RemoveFile(std::string_view name) {
  if (name.empty()) return false;
  const auto native = NativeName(name);
  if (!native) return false;
  struct stat st {};
  if (lstat(native->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (FileTable::Get().IsOpen(st.st_dev, st.st_ino)) return false;  // in use
  return unlink(native->c_str()) == 0;
}

bool RenameFile(std::string_view old_name, std::string_view new_name) {
  if (old_name.empty() || new_name.empty()) return false;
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

Text TempFileName(Clock& clock) { return TempFileName(clock, SpecialFolderPath(Folder::kTemp)); }

Text TempFileName(Clock& clock, std::string_view folder) {
  const Text base = WithSlash(Text(folder));
  uint32_t v = clock.NowMs() + g_temp_counter.fetch_add(1);
  for (;;) {
    char hex[16];
    snprintf(hex, sizeof hex, "%x", v);
    Text candidate = Concat(base, hex, ".tmp");
    if (!FileExists(candidate)) return candidate;
    ++v;
  }
}

Text SpecialFolderPath(Folder folder) {
  std::string native;
  if (folder == Folder::kDesktop || folder == Folder::kDocuments) {
    const char* home = getenv("HOME");
    if (!home || !*home) return Text();
    native = folder == Folder::kDesktop ? XdgUserFolder(home, "XDG_DESKTOP_DIR", "Desktop")
                                        : XdgUserFolder(home, "XDG_DOCUMENTS_DIR", "Documents");
  } else if (folder == Folder::kTemp) {
    const char* tmp = getenv("TMPDIR");
    native = (tmp && *tmp) ? tmp : "/tmp";
  } else {
    return Text();
  }
  const auto gbk = NameFromNative(native);
  if (!gbk) return Text();
  return WithSlash(*gbk);
}

Text FileNamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return Text(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

Text TextFromPointer(const char* address) { return address ? Text(address) : Text(); }

Text CurrentDirectory() {
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer)) return Text();
  const auto gbk = NameFromNative(buffer);
  return gbk ? WithSlash(*gbk) : Text();
}

bool ChangeDirectory(std::string_view gbk_folder) {
  const auto native = NativeName(gbk_folder);
  return native && chdir(native->c_str()) == 0;
}

}  // namespace xiti
