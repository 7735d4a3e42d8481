// SPDX-License-Identifier: Apache-2.0
#include "toolkit/files.h"

#include <stdio.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "toolkit/codec.h"
#include "toolkit/files_os.h"
#include "toolkit/mutex.h"
#include "toolkit/writable.h"

namespace xiti {
namespace {

// A memory entry keeps its contents in a string; a disk entry keeps a native file.
enum class Kind { kDisk, kMemory };

// One open file. Its kind and share bookkeeping are set before it enters
// the table and never change after; the rest is guarded by mu.
struct Entry {
  // fd stays kNoFile for a memory entry.
  explicit Entry(Kind kind, os::NativeFile fd = os::kNoFile) : kind(kind), fd(fd) {}

  const Kind kind;
  // Share bookkeeping of a disk file.
  bool can_read = false;
  bool can_write = false;
  // What this open lets other opens do with the file.
  Share share = Share::kReadWrite;
  // Compared with the id of other disk entries to find opens of the same file.
  os::FileId id;

  // Held for the whole of each read or write, so the position moves together with the I/O.
  Mutex mu;
  os::NativeFile fd XITI_GUARDED_BY(mu);
  // Set by CloseFile or by a truncating open that fails. A shared_ptr taken before removal can
  // still reach the entry, so each user checks this flag.
  bool closed XITI_GUARDED_BY(mu) = false;
  // One position shared by every call on the handle. Reads and writes both move it.
  int64_t position XITI_GUARDED_BY(mu) = 0;
  std::string memory XITI_GUARDED_BY(mu);  // contents of a memory file
};

// kReadWrite allows both reading and writing, kRead only reading, kWrite only writing; any other
// value allows neither.
bool ShareAllowsRead(Share share) { return share == Share::kReadWrite || share == Share::kRead; }
bool ShareAllowsWrite(Share share) { return share == Share::kReadWrite || share == Share::kWrite; }
// Accepts only share values whose integer value lies from 1 to 4.
bool ValidShare(Share share) {
  return static_cast<int>(share) >= 1 && static_cast<int>(share) <= 4;
}

// Maps each handle to its entry, for the whole process. mu_ guards the map and the handle counter;
// each entry's own fields are guarded by that entry's mu.
class FileTable {
 public:
  // The table is created on first use and leaked on purpose.
  static FileTable& Get() {
    // Never destroyed: background tasks may still use it at exit.
    static FileTable* table = new FileTable;
    return *table;
  }

  // Returns a shared_ptr, so the entry stays alive after the table lock is released, even if
  // another thread closes the handle.
  std::shared_ptr<Entry> Find(FileHandle h) {
    MutexLock lock(&mu_);
    auto it = entries_.find(h);
    return it == entries_.end() ? nullptr : it->second;
  }

  // Adds a disk entry when its access and share agree with every open of the
  // same file; 0 otherwise.
  FileHandle AddDisk(std::shared_ptr<Entry> e) {
    MutexLock lock(&mu_);
    // Each pair of opens is checked both ways. For example, an earlier open with Share::kNone
    // makes any later read or write open of the same file fail, and a new kNone open fails while
    // any other open of the file exists.
    for (const auto& [h, other] : entries_) {
      // Where the system enforces sharing, os::Open has already refused any conflict, so the loop
      // stops before comparing anything.
      if (os::SystemEnforcesSharing()) break;  // the system has checked
      if (other->kind != Kind::kDisk || other->id != e->id) continue;
      if (e->can_read && !ShareAllowsRead(other->share)) return 0;
      if (e->can_write && !ShareAllowsWrite(other->share)) return 0;
      if (other->can_read && !ShareAllowsRead(e->share)) return 0;
      if (other->can_write && !ShareAllowsWrite(e->share)) return 0;
    }
    // The check and the insert happen under one lock, so two opens that conflict cannot both pass.
    return AddLocked(std::move(e));
  }

  FileHandle AddMemory(std::shared_ptr<Entry> e) {
    MutexLock lock(&mu_);
    return AddLocked(std::move(e));
  }

  // Returns the removed entry, so the caller can close it outside the table lock.
  std::shared_ptr<Entry> Remove(FileHandle h) {
    MutexLock lock(&mu_);
    auto it = entries_.find(h);
    if (it == entries_.end()) return nullptr;
    auto e = it->second;
    entries_.erase(it);
    return e;
  }

  // True when some open of the file forbids others to write (or delete) it.
  bool HeldAgainstWriting(const os::FileId& id) {
    // Any disk entry for this id whose share is not kReadWrite or kWrite counts as holding the
    // file.
    MutexLock lock(&mu_);
    for (const auto& [h, other] : entries_) {
      if (other->kind == Kind::kDisk && other->id == id && !ShareAllowsWrite(other->share)) {
        return true;
      }
    }
    return false;
  }

  bool IsOpen(const os::FileId& id) {
    // True when there is any open disk entry for the id, whatever its share.
    MutexLock lock(&mu_);
    for (const auto& [h, other] : entries_) {
      if (other->kind == Kind::kDisk && other->id == id) return true;
    }
    return false;
  }

 private:
  // The counter is incremented before use, so the first handle is 1.
  FileHandle AddLocked(std::shared_ptr<Entry> e) XITI_REQUIRES(mu_) {
    FileHandle h = ++last_handle_;
    // Skips 0 when the counter wraps around.
    if (h == 0) h = ++last_handle_;  // after 2^32 opens; 0 is never a handle
    entries_.emplace(h, std::move(e));
    return h;
  }

  Mutex mu_;
  FileHandle last_handle_ XITI_GUARDED_BY(mu_) = 0;
  std::unordered_map<FileHandle, std::shared_ptr<Entry>> entries_ XITI_GUARDED_BY(mu_);
};

// The entry of a handle, null when the handle is invalid. Its user locks it
// and treats a closed entry as an invalid handle.
std::shared_ptr<Entry> FindEntry(FileHandle h) {
  // No lookup is done for 0, because 0 is never a handle.
  if (h == 0) return nullptr;
  return FileTable::Get().Find(h);
}

// Where the text of bytes stops: at a zero byte or 0x1A, stepping over
// two-byte characters; a first byte followed by a zero byte is dropped with
// it (the stop then lies at the first byte and the position after it).
// bytes.size() when nothing stops it.
size_t TextStop(std::string_view bytes, size_t* stop_position) {
  // stop_position starts at size, so a text with no stop byte leaves it there.
  const size_t size = bytes.size();
  *stop_position = size;
  // Most texts hold neither stop byte: two memchr passes tell, and only a
  // text that holds one is walked character by character.
  const bool may_stop = std::memchr(bytes.data(), 0x00, size) != nullptr ||
                        std::memchr(bytes.data(), 0x1A, size) != nullptr;
  // With no stop byte, i starts at size and the walk is skipped.
  size_t i = may_stop ? 0 : size;
  while (i < size) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x00 || b == 0x1A) {
      *stop_position = i;
      return i;
    }
    // A lead byte of 0x80 or above takes its next byte with it, so that second byte is never
    // tested as a stop.
    if (b >= 0x80) {
      // For "ab\x81\0cd" the text stops at 2 and stop_position is 3. The lead byte is dropped, and
      // the position lands on the zero byte, as it does for a plain zero stop.
      if (i + 1 < size && bytes[i + 1] == '\0') {
        *stop_position = i + 1;
        return i;
      }
      // A lead byte in the last place sends i past size, so the loop ends and that byte stays in
      // the text.
      i += 2;
    } else {
      ++i;
    }
  }
  return size;
}

// A memory file's length is its string size. A disk file asks the system each time, so bytes
// written through other handles count.
int64_t CurrentLength(Entry& e) XITI_REQUIRES(e.mu) {
  if (e.kind == Kind::kMemory) return static_cast<int64_t>(e.memory.size());
  return os::Length(e.fd);
}

// Writes the pieces at the entry's position.
bool WritePieces(Entry& e, std::initializer_list<std::string_view> parts, bool line_ends)
    XITI_REQUIRES(e.mu) {
  // On a failed disk write the position goes back to start. Pieces already written through WriteAt
  // stay in the file.
  const int64_t start = e.position;
  for (std::string_view part : parts) {
    // An empty part is skipped whole, so line_ends adds no CR LF for it.
    if (part.empty()) continue;
    // When line_ends is set, a second round writes CR LF after each non-empty part.
    for (int round = 0; round < (line_ends ? 2 : 1); ++round) {
      const std::string_view data = round == 0 ? part : std::string_view("\r\n");
      if (e.kind == Kind::kMemory) {
        // The memory string grows to cover the write, and any bytes it covers are overwritten.
        const size_t end = static_cast<size_t>(e.position) + data.size();
        if (e.memory.size() < end) e.memory.resize(end);
        std::memcpy(e.memory.data() + e.position, data.data(), data.size());
      } else if (!os::WriteAt(e.fd, data, e.position)) {
        e.position = start;
        return false;
      }
      e.position += static_cast<int64_t>(data.size());
    }
  }
  return true;
}

// Looks up the handle, locks the entry and refuses a closed one before writing. The other handle
// functions below follow the same pattern.
bool WriteHandle(FileHandle h, std::initializer_list<std::string_view> parts, bool line_ends) {
  const std::shared_ptr<Entry> found = FindEntry(h);
  if (!found) return false;
  Entry& e = *found;
  MutexLock lock(&e.mu);
  if (e.closed) return false;
  return WritePieces(e, parts, line_ends);
}

// Added to the clock, so calls made in the same millisecond start from different names.
std::atomic<uint32_t> g_temp_counter{0};
// An empty folder stays empty rather than becoming "/".
Text WithSlash(Text folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace

// Names are GBK inside the program and UTF-8 for the system. A name with no exact form gives
// nullopt.
std::optional<std::string> NativeName(std::string_view gbk_name) {
  return GbkToUtf8Exact(gbk_name);
}

std::optional<Text> NameFromNative(std::string_view native_name) {
  return Utf8ToGbkExact(native_name);
}

// Refuses an empty name, a mode outside 1 to 6 and a share outside 1 to 4, all before touching the
// disk.
FileHandle OpenDiskFile(std::string_view name, OpenMode open_mode, Share share) {
  const int mode = static_cast<int>(open_mode);
  if (name.empty() || mode < 1 || mode > 6 || !ValidShare(share)) return 0;
  os::FileId id;
  const os::NativeFile fd = os::Open(name, open_mode, share, &id);
  if (fd == os::kNoFile) return 0;
  auto e = std::make_shared<Entry>(Kind::kDisk, fd);
  // kRead, kReadWrite and kReadWriteCreate read; every mode except kRead writes.
  e->can_read = open_mode == OpenMode::kRead || open_mode == OpenMode::kReadWrite ||
                open_mode == OpenMode::kReadWriteCreate;
  e->can_write = open_mode != OpenMode::kRead;
  e->share = share;
  e->id = id;
  // Lock the entry before it becomes visible, so that nobody uses the file
  // before a truncating open has truncated it.
  FileHandle h = 0;
  {
    // The entry is locked before AddDisk makes it visible. Any thread that finds the handle waits
    // here until truncation is done.
    MutexLock lock(&e->mu);
    h = FileTable::Get().AddDisk(e);
    // A share conflict closes the new native file and gives 0.
    if (h == 0) {
      os::Close(fd);
      return 0;
    }
    // Only kWriteTruncate truncates. If truncation fails, the entry is marked closed while still
    // locked, so a thread that found it meanwhile treats it as invalid, and it is then removed.
    if (open_mode != OpenMode::kWriteTruncate || os::Truncate(fd)) return h;
    e->closed = true;
    os::Close(fd);
    e->fd = os::kNoFile;
  }
  // Removed after the entry lock is released; Remove takes the table lock itself.
  FileTable::Get().Remove(h);
  return 0;
}

// The entry writes only, with can_read left false.
FileHandle CreateNewDiskFile(std::string_view name, Share share, Visibility visibility) {
  if (name.empty() || !ValidShare(share)) return 0;
  os::FileId id;
  const os::NativeFile fd = os::CreateNew(name, share, visibility, &id);
  if (fd == os::kNoFile) return 0;
  auto e = std::make_shared<Entry>(Kind::kDisk, fd);
  e->can_write = true;
  e->share = share;
  e->id = id;
  const FileHandle h = FileTable::Get().AddDisk(std::move(e));
  if (h == 0) {  // a brand-new file cannot be held by another open
    os::Close(fd);
    // The file was just created by this call, so removing it leaves nothing behind when the handle
    // is refused.
    os::Remove(name);
  }
  return h;
}

// A memory file has no share checks. It starts empty, at position 0.
FileHandle OpenMemoryFile() {
  return FileTable::Get().AddMemory(std::make_shared<Entry>(Kind::kMemory));
}

// The handle is removed from the table first, so no new lookup finds it. The entry is then marked
// closed under its lock, so holders of an earlier shared_ptr see it as invalid.
void CloseFile(FileHandle handle) {
  if (handle == 0) return;
  auto e = FileTable::Get().Remove(handle);
  if (!e) return;
  MutexLock lock(&e->mu);
  e->closed = true;
  if (e->fd != os::kNoFile) {
    os::Close(e->fd);
    e->fd = os::kNoFile;
  }
  // Swapping with an empty string frees the capacity, which clear would keep.
  std::string().swap(e->memory);
}

// Moves only the position, for a memory or a disk file.
bool SeekToStart(FileHandle handle) {
  const std::shared_ptr<Entry> found = FindEntry(handle);
  if (!found) return false;
  Entry& e = *found;
  MutexLock lock(&e.mu);
  if (e.closed) return false;
  e.position = 0;
  return true;
}

// Reads from the position to the end and cuts at TextStop. Empty, closed, unknown or too-large
// input gives an empty text.
Text ReadAllText(FileHandle handle) {
  const std::shared_ptr<Entry> found = FindEntry(handle);
  if (!found) return Text();
  Entry& e = *found;
  MutexLock lock(&e.mu);
  if (e.closed) return Text();
  const int64_t n = CurrentLength(e);
  if (n <= 0) return Text();
  // The position jumps to the end, so a repeated call also gives nothing.
  if (n > kMaxFileBytes) {  // too large to be one text
    e.position = n;
    return Text();
  }
  std::string bytes;
  if (e.kind == Kind::kMemory) {
    // substr clamps the count to what remains, so passing the full length n is safe.
    if (e.position < n)
      bytes = e.memory.substr(static_cast<size_t>(e.position), static_cast<size_t>(n));
  } else if (e.fd == os::kNoFile || !os::ReadAt(e.fd, e.position, n, &bytes)) {
    // A failed read also moves the position to the end.
    e.position = n;
    return Text();
  }
  const size_t size = bytes.size();
  size_t stop_position = size;
  const size_t stop = TextStop(bytes, &stop_position);
  // On a stop, the position moves only to stop_position, so the next call starts from there. For
  // "ab\0cd" read from 0, the result is "ab" and the position becomes 2.
  if (stop < size) {
    e.position += static_cast<int64_t>(stop_position);
    bytes.resize(stop);
  } else {
    // With no stop, the position reaches the end of what was read.
    e.position += static_cast<int64_t>(size);
  }
  return bytes;
}

// The same cut as ReadAllText, applied to bytes already in memory.
std::string_view TextOfBytes(std::string_view bytes) {
  size_t stop_position = 0;
  return bytes.substr(0, TextStop(bytes, &stop_position));
}

// Reads every byte from the position, with no text cut. A read that fails or a file that is too
// large gives empty and leaves the position where it was.
ByteBuffer ReadAllBytes(FileHandle handle) {
  const std::shared_ptr<Entry> found = FindEntry(handle);
  if (!found) return ByteBuffer();
  Entry& e = *found;
  MutexLock lock(&e.mu);
  if (e.closed) return ByteBuffer();
  const int64_t n = CurrentLength(e);
  if (n <= 0 || n > kMaxFileBytes) return ByteBuffer();
  std::string bytes;
  if (e.kind == Kind::kMemory) {
    if (e.position < n) bytes = e.memory.substr(static_cast<size_t>(e.position));
  } else if (e.fd == os::kNoFile || !os::ReadAt(e.fd, e.position, n - e.position, &bytes)) {
    return ByteBuffer();
  }
  // The position moves by the number of bytes actually read.
  e.position += static_cast<int64_t>(bytes.size());
  return bytes;
}

// WriteText and WriteBytes write the same way; only WriteLine adds CR LF after each part.
bool WriteText(FileHandle handle, std::initializer_list<std::string_view> parts) {
  return WriteHandle(handle, parts, false);
}

// Writes CR LF after each non-empty part, not once at the end of the call.
bool WriteLine(FileHandle handle, std::initializer_list<std::string_view> parts) {
  return WriteHandle(handle, parts, true);
}

bool WriteBytes(FileHandle handle, std::initializer_list<std::string_view> parts) {
  return WriteHandle(handle, parts, false);
}

// Only an open disk file can be flushed; a memory file gives false.
bool FlushToDisk(FileHandle handle) {
  const std::shared_ptr<Entry> found = FindEntry(handle);
  if (!found) return false;
  Entry& e = *found;
  MutexLock lock(&e.mu);
  if (e.closed || e.kind != Kind::kDisk || e.fd == os::kNoFile) return false;
  return os::Flush(e.fd);
}

// Like FlushToDisk, applies only to an open disk file.
bool SetFileVisibility(FileHandle handle, Visibility visibility) {
  const std::shared_ptr<Entry> found = FindEntry(handle);
  if (!found) return false;
  Entry& e = *found;
  MutexLock lock(&e.mu);
  if (e.closed || e.kind != Kind::kDisk || e.fd == os::kNoFile) return false;
  return os::SetVisibility(e.fd, visibility);
}

// nullopt only when the open fails. An empty or unreadable file gives an empty text.
std::optional<Text> ReadDiskText(std::string_view name) {
  const FileHandle h = OpenDiskFile(name, OpenMode::kRead, Share::kReadWrite);
  if (h == 0) return std::nullopt;
  Text text = ReadAllText(h);
  CloseFile(h);
  return text;
}

// Like ReadDiskText, but keeps every byte, with no cut at a zero byte or 0x1A.
std::optional<ByteBuffer> ReadDiskBytes(std::string_view name) {
  const FileHandle h = OpenDiskFile(name, OpenMode::kRead, Share::kReadWrite);
  if (h == 0) return std::nullopt;
  ByteBuffer bytes = ReadAllBytes(h);
  CloseFile(h);
  return bytes;
}

// Share::kNone refuses while any other open of the file exists and keeps out other opens while
// writing. The file is closed even after a failed write.
bool WriteWholeFile(std::string_view name, std::initializer_list<std::string_view> parts) {
  const FileHandle h = OpenDiskFile(name, OpenMode::kWriteTruncate, Share::kNone);
  if (h == 0) return false;
  const bool ok = WriteBytes(h, parts);
  CloseFile(h);
  return ok;
}

// Only ReplaceStatus::kReplaced counts as success.
bool ReplaceFileContents(std::string_view name, std::initializer_list<std::string_view> parts,
                         FileAccess access) {
  ReplaceOptions options;
  options.access = access;
  return ReplaceFileGuarded(name, parts, options).status == ReplaceStatus::kReplaced;
}

ReplaceResult ReplaceFileGuarded(std::string_view name,
                                 std::initializer_list<std::string_view> parts,
                                 const ReplaceOptions& options) {
  return PendingReplacement::Begin(name, parts, options.access).Finish(options);
}

PendingReplacement::PendingReplacement() = default;
PendingReplacement::PendingReplacement(PendingReplacement&&) noexcept = default;
PendingReplacement& PendingReplacement::operator=(PendingReplacement&&) noexcept = default;
PendingReplacement::~PendingReplacement() = default;

// An empty name or a folder leaves pending_ unset.
PendingReplacement PendingReplacement::Begin(std::string_view name,
                                             std::initializer_list<std::string_view> parts,
                                             FileAccess access) {
  PendingReplacement replacement;
  if (name.empty()) return replacement;
  os::FileId id;
  const os::Entry entry = os::Lookup(name, &id);
  if (entry == os::Entry::kFolder) return replacement;
  if (entry != os::Entry::kMissing) {
    // Refuses when another open in this process holds the file that TargetId gives for the name
    // against writing.
    const std::optional<os::FileId> target = os::TargetId(name);
    // A file that another open of this process holds against writing stays.
    if (target && FileTable::Get().HeldAgainstWriting(*target)) return replacement;
  }
  replacement.pending_ = os::BeginReplace(name, parts, access);
  return replacement;
}

// Gives false when there is nothing pending.
bool PendingReplacement::Flush() { return pending_ && os::Flush(*pending_); }

// pending_ is moved out, so a second Finish passes an empty one.
ReplaceResult PendingReplacement::Finish(const ReplaceOptions& options) {
  return os::FinishReplace(std::move(pending_), options);
}

bool WriteNewFile(std::string_view name, std::initializer_list<std::string_view> parts,
                  FileAccess access) {
  if (name.empty()) return false;
  return os::WriteNew(name, parts, access);
}

NewFileWriter::NewFileWriter(std::string_view folder) : file_(os::BeginNew(folder)) {}
NewFileWriter::NewFileWriter(NewFileWriter&&) noexcept = default;
NewFileWriter& NewFileWriter::operator=(NewFileWriter&&) noexcept = default;
NewFileWriter::~NewFileWriter() = default;

// Empty bytes succeed without writing. A failed append drops the file, so every later call on this
// writer fails.
bool NewFileWriter::Append(std::string_view bytes) {
  if (!file_) return false;
  if (bytes.empty() || os::AppendNew(*file_, bytes)) return true;
  file_.reset();
  return false;
}

// The file is kept only when naming gives kTaken. Any other result, or an empty name, ends the
// writer.
NewFileNaming NewFileWriter::Name(std::string_view name, Durability durability, FileAccess access,
                                  unsigned mode_limit) {
  if (!file_ || name.empty()) {
    file_.reset();
    return NewFileNaming::kFailed;
  }
  const NewFileNaming naming = os::NameNew(*file_, name, durability, access, mode_limit);
  if (naming != NewFileNaming::kTaken) file_.reset();
  return naming;
}

namespace {

// The return after the switch is reached only for a value outside the enum.
PathType TypeOfEntry(os::Entry entry) {
  switch (entry) {
    case os::Entry::kMissing:
      return PathType::kMissing;
    case os::Entry::kFile:
      return PathType::kFile;
    case os::Entry::kFolder:
      return PathType::kFolder;
    case os::Entry::kLink:
      return PathType::kLink;
    case os::Entry::kOther:
      return PathType::kOther;
  }
  return PathType::kOther;
}

}  // namespace

// An empty name counts as missing without asking the system. TypeOfPath asks os::LookupTarget,
// while TypeOfName asks os::Lookup.
PathType TypeOfPath(std::string_view name) {
  if (name.empty()) return PathType::kMissing;
  return TypeOfEntry(os::LookupTarget(name));
}

PathType TypeOfName(std::string_view name) {
  if (name.empty()) return PathType::kMissing;
  os::FileId id;
  return TypeOfEntry(os::Lookup(name, &id));
}

// Tries a real read-write open and closes it at once. If the open is refused, the answer is still
// true when the system reports that only sharing refused it.
bool CanOpenForWriting(std::string_view name) {
  const FileHandle handle = OpenDiskFile(name, OpenMode::kReadWrite, Share::kReadWrite);
  if (handle != 0) {
    CloseFile(handle);
    return true;
  }
  return !name.empty() && os::OnlySharingRefuses(name);
}

bool MayWriteFile(std::string_view name) { return !name.empty() && os::MayWrite(name); }

bool MayWriteInFolder(std::string_view folder) {
  return !folder.empty() && os::MayWriteInFolder(folder);
}

// Reads up to max_bytes from the start, but only when the file now open at name has the given
// device and inode. Otherwise, and on any failure, it gives nullopt.
std::optional<std::string> ReadHeadOf(std::string_view name, const FileIdentity& identity,
                                      size_t max_bytes) {
  if (name.empty()) return std::nullopt;
  os::FileId id;
  const os::NativeFile file = os::Open(name, OpenMode::kRead, Share::kReadWrite, &id);
  if (file == os::kNoFile) return std::nullopt;
  std::optional<std::string> head;
  const std::optional<FileIdentity> now = os::IdentityOf(file);
  std::string bytes;
  if (now && now->device == identity.device && now->inode == identity.inode &&
      os::ReadAt(file, 0, static_cast<int64_t>(max_bytes), &bytes)) {
    head = std::move(bytes);
  }
  os::Close(file);
  return head;
}

std::string LastFileFailure() { return os::LastFailure(); }

std::optional<unsigned> PermissionBits(std::string_view name) {
  if (name.empty()) return std::nullopt;
  return os::PermissionBits(name);
}

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  os::FileId id;
  return os::Lookup(name, &id) != os::Entry::kMissing;
}

// Refuses a missing name, a folder and any file that some open in this process still holds,
// whatever that open's share.
bool RemoveFile(std::string_view name) {
  if (name.empty()) return false;
  os::FileId id;
  const os::Entry entry = os::Lookup(name, &id);
  if (entry == os::Entry::kMissing || entry == os::Entry::kFolder) return false;
  if (FileTable::Get().IsOpen(id)) return false;  // in use
  return os::Remove(name);
}

// Goes through RenameNoReplace, so an existing new_name is left in place.
bool RenameFile(std::string_view old_name, std::string_view new_name) {
  if (old_name.empty() || new_name.empty()) return false;
  return os::RenameNoReplace(old_name, new_name);
}

Text TempFileName(Clock& clock) { return TempFileName(clock, SpecialFolderPath(Folder::kTemp)); }

// Starts from the clock plus the counter and writes the value in lowercase hex; for example,
// 0x1a2b gives folder/1a2b.tmp. The loop counts up until it finds a name that does not exist.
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

// Empty when the system gives no path; otherwise the path ends in a slash.
Text SpecialFolderPath(Folder folder) {
  const std::optional<Text> path = os::FolderPath(folder);
  return path && !path->empty() ? WithSlash(*path) : Text();
}

// The part after the last slash, or the whole path when it has no slash.
Text FileNamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return Text(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// For example, "/a" gives "/", "C:/x" gives "C:/", "a/b/c" gives "a/b", and "name" gives an empty
// text.
Text FolderPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return Text();
  if (slash == 0) return Text("/");
  // "C:" alone names the drive's current folder, not its root.
  if (slash == 2 && path[1] == ':') return Text(path.substr(0, 3));
  return Text(path.substr(0, slash));
}

bool IsAbsolutePath(std::string_view path) { return os::IsAbsolute(path); }

// A null pointer gives an empty text.
Text TextFromPointer(const char* address) { return address ? Text(address) : Text(); }

// Ends in a slash, as the dialog tests expect for the moved folder.
Text CurrentDirectory() {
  const std::optional<Text> folder = os::CurrentFolder();
  return folder ? WithSlash(*folder) : Text();
}

bool ChangeDirectory(std::string_view gbk_folder) { return os::ChangeFolder(gbk_folder); }

}  // namespace xiti
