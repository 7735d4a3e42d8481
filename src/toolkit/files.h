// SPDX-License-Identifier: Apache-2.0
// Files: the process-wide table of open files, whole-file writes, names,
// temporary names and special folders.
//
// File names are GBK texts; "/" separates folders and relative names resolve
// against the process's current directory. On disk the names are UTF-8: a
// name is converted at the system call, and a name that does not convert
// exactly is refused (the operation fails) rather than naming another file.
//
// Handles are nonzero numbers that are never reused while the process runs,
// so a closed handle stays invalid for an old holder. Share modes are
// enforced between the opens of this process, identifying a file by device
// and inode. Every function is safe to call from any thread; two threads may
// use the same handle, each call being one whole step.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/random.h"
#include "toolkit/sheet_claim.h"
#include "toolkit/text.h"

namespace xiti {

namespace os {
// A new file begun by PendingReplacement; defined per system (files_os.h).
struct PendingReplace;
struct PendingReplaceDeleter {
  void operator()(PendingReplace* pending) const;
};
using PendingReplacePtr = std::unique_ptr<PendingReplace, PendingReplaceDeleter>;
// A new file written in pieces by NewFileWriter; defined per system.
struct NewFile;
struct NewFileDeleter {
  void operator()(NewFile* file) const;
};
using NewFilePtr = std::unique_ptr<NewFile, NewFileDeleter>;
}  // namespace os

using FileHandle = uint32_t;

// The largest file that is read as one text or byte buffer; larger files are
// refused (an empty result), never wrapped around.
inline constexpr int64_t kMaxFileBytes = 0x7FFFFFFF;

// How a file is opened. The values are the mode numbers the file table has
// always used, so a number read back from a log or a test maps one to one.
enum class OpenMode : int {
  kRead = 1,             // existing files only
  kWrite = 2,            // existing files only
  kReadWrite = 3,        // existing files only
  kWriteTruncate = 4,    // created when missing, emptied when present
  kWriteCreate = 5,      // created when missing
  kReadWriteCreate = 6,  // created when missing
};

// What other opens of the same file may do while this one is open.
enum class Share : int {
  kReadWrite = 1,
  kWrite = 2,
  kRead = 3,
  kNone = 4,
};

// Whether a file shows in its folder. Windows hides a file by its hidden
// attribute; Linux hides names that begin with ".", which no attribute
// changes, so there the choice does nothing.
enum class Visibility {
  kShown,
  kHidden,
};

// Gives 0 for an empty name, a bad mode or share, a folder, a refusal of the
// system or a share conflict. A truncating open truncates only after the
// share check has passed.
FileHandle OpenDiskFile(std::string_view name, OpenMode mode = OpenMode::kReadWrite,
                        Share share = Share::kReadWrite);
// Creates name, which must not exist (not even as a symbolic link, which is
// never followed), open for writing at position 0 with the given share mode.
// It is made hidden from the start when visibility says so. Gives 0 when it
// exists, the share is bad or the system refuses.
FileHandle CreateNewDiskFile(std::string_view name, Share share = Share::kNone,
                             Visibility visibility = Visibility::kShown);
// Shows or hides an open disk file through its handle, so that it works
// while the file is held without sharing; the file's other attributes and
// times stay. False when the handle is not an open disk file's or the system
// refuses (Linux: nothing to change, true for any open disk file).
bool SetFileVisibility(FileHandle handle, Visibility visibility);
// A new empty in-memory file.
FileHandle OpenMemoryFile();
// Closes and retires the handle; an invalid handle does nothing.
void CloseFile(FileHandle handle);
bool SeekToStart(FileHandle handle);

// Reads from the current position up to the first zero byte or 0x1A (a lead
// byte followed by a zero byte is dropped too) and leaves the position at
// that stop byte; without a stop, everything up to the end.
Text ReadAllText(FileHandle handle);
// The text ReadAllText gives for a file holding bytes: the part of bytes
// before the stop.
std::string_view TextOfBytes(std::string_view bytes);
// Every byte from the current position to the end, without the stop rule.
ByteBuffer ReadAllBytes(FileHandle handle);

// Opens name for reading (others may read and write meanwhile), reads it
// whole and closes it: as text with the stop rule of ReadAllText, or every
// byte. nullopt when the file cannot be opened.
std::optional<Text> ReadDiskText(std::string_view name);
std::optional<ByteBuffer> ReadDiskBytes(std::string_view name);

// Each non-empty piece is written at the current position in order (WriteLine
// adds CR LF after each non-empty piece). On a failed write the position goes
// back to where the call began and the result is false.
bool WriteText(FileHandle handle, std::initializer_list<std::string_view> parts);
bool WriteLine(FileHandle handle, std::initializer_list<std::string_view> parts);
bool WriteBytes(FileHandle handle, std::initializer_list<std::string_view> parts);

// Writes what the system still holds of a disk file to the disk (fsync,
// FlushFileBuffers); false when it fails or the handle is not a disk file's.
bool FlushToDisk(FileHandle handle);

// Creates or truncates name (exclusively) and writes the pieces.
bool WriteWholeFile(std::string_view name, std::initializer_list<std::string_view> parts);

// Who may read and write a file the program writes: permission bits on
// Linux; Windows has none to set (the folder's access rights decide).
enum class FileAccess {
  kUsual,    // a new file as the umask makes it; a replaced file keeps its bits
  kShared,   // as kUsual, but never more than 0644: only the owner writes
  kPrivate,  // 0600: only the owner reads and writes (an answer key)
};

// Replaces name with a file holding the pieces, in one step: the pieces go to
// a new file in the same folder, which is flushed to disk and then renamed
// over name. A failure at any point leaves name as it was (and no temporary
// file behind). A name that is a symbolic link is replaced by the new file;
// the link's target is not touched. An existing file keeps its permissions,
// as far as access allows.
bool ReplaceFileContents(std::string_view name, std::initializer_list<std::string_view> parts,
                         FileAccess access = FileAccess::kUsual);

// How a replacement went.
enum class ReplaceStatus {
  kReplaced,  // name holds the new file
  kChanged,   // the check before the rename said no; name was left as it was
  kFailed,    // nothing changed (no temporary file is left either)
};

// Whose the new file is.
enum class Ownership {
  kKept,       // the old file's owner and group (or a file that was new anyway)
  kOwnerLost,  // the system did not let the owner be kept: the new file is
               // this user's (the group kept where allowed), and every class
               // of user that could read the old file can read the new one
};

struct ReplaceOptions {
  // Asked after the new file is complete and just before it takes the name;
  // false leaves name as it was. Empty: no check.
  std::function<bool()> still_same;
  // Lock the new file (see SheetClaim) before it takes the name, so that
  // other runs see it as claimed until the result's claim is released.
  bool claim_new_file = false;
  // The permission bits the new file may have.
  FileAccess access = FileAccess::kUsual;
};

struct ReplaceResult {
  ReplaceStatus status = ReplaceStatus::kFailed;
  Ownership ownership = Ownership::kKept;
  SheetClaim claim;  // the new file, when claim_new_file asked for it
};

// ReplaceFileContents with a last check and a lock on the new file. The new
// file keeps the mode, and owner and group where the system allows. Its
// temporary is unnamed while it is written, and named briefly (a short name
// beside the file) only to be renamed, so that names near the length limit
// can be replaced too.
ReplaceResult ReplaceFileGuarded(std::string_view name,
                                 std::initializer_list<std::string_view> parts,
                                 const ReplaceOptions& options);

// ReplaceFileGuarded in steps, so that many files written together need not wait
// for the disk one after another: Begin writes the new file beside name
// (unnamed where the system allows, so nothing is left even if the process
// is killed) and leaves name alone; Flush writes it to disk; Finish puts it
// in name's place exactly as ReplaceFileGuarded does (asking still_same just
// before), flushing it first unless Flush did. Flushes of different
// replacements may run on different threads at once, and flushes that
// overlap share the disk's waits. Dropped unfinished, name is left as it was
// and the new file is removed. Holds one open file until finished. Each
// replacement is used by one thread at a time.
class PendingReplacement {
 public:
  PendingReplacement();
  PendingReplacement(PendingReplacement&&) noexcept;
  PendingReplacement& operator=(PendingReplacement&&) noexcept;
  ~PendingReplacement();

  static PendingReplacement Begin(std::string_view name,
                                  std::initializer_list<std::string_view> parts,
                                  FileAccess access = FileAccess::kUsual);
  // Whether Begin wrote the new file (false: Finish gives kFailed).
  bool begun() const { return pending_ != nullptr; }
  // Whether the new file is on disk (false when not begun, or on failure,
  // which Finish then reports as kFailed).
  bool Flush();
  // Once; afterwards the replacement is no longer begun.
  ReplaceResult Finish(const ReplaceOptions& options);

 private:
  os::PendingReplacePtr pending_;
};

// Creates name, which must not exist (not even as a symbolic link), holding
// the pieces; false when it exists or a write fails. The file is written
// beside the name and gets it only when complete, so no part of it is ever
// seen under name.
bool WriteNewFile(std::string_view name, std::initializer_list<std::string_view> parts,
                  FileAccess access = FileAccess::kUsual);

// Whether a new file is flushed to disk before it takes its name. kCached
// suits a result that can be made again (a line tool's output): the system
// writes it out in its own time.
enum class Durability { kFlushed, kCached };

// How NewFileWriter::Name went.
enum class NewFileNaming {
  kNamed,   // the file has the name now
  kTaken,   // something has that name: another name may be tried
  kFailed,  // a write, the flush or the naming failed; the file is gone
};

// A new file written in pieces, for a result too large to hold twice: made
// in a folder unnamed where the file system allows, otherwise under a short
// temporary name that is removed should the run be interrupted, and given
// its name only when whole, never replacing anything (a symbolic link
// included). Dropped unnamed, it leaves nothing behind. Used by one thread
// at a time.
class NewFileWriter {
 public:
  // Begins the file in folder (GBK, "" for the current folder); see open().
  explicit NewFileWriter(std::string_view folder);
  NewFileWriter(NewFileWriter&&) noexcept;
  NewFileWriter& operator=(NewFileWriter&&) noexcept;
  ~NewFileWriter();

  // Whether the file could be made and every write so far went whole.
  bool open() const { return file_ != nullptr; }
  // Adds bytes at its end; false (and the file gone) on a failed write.
  bool Append(std::string_view bytes);
  // Gives the file name. The permission bits are those of a new file (the
  // umask's), within mode_limit and as access asks; where the system has
  // none they are ignored. After kNamed or kFailed the writer is closed.
  NewFileNaming Name(std::string_view name, Durability durability, FileAccess access,
                     unsigned mode_limit = 0777);

 private:
  os::NewFilePtr file_;
};

// What a name is on disk.
enum class PathType { kMissing, kFile, kFolder, kLink, kOther };
// What name leads to (links followed; a dangling link is kMissing).
PathType TypeOfPath(std::string_view name);
// What the name itself is (a last symbolic link is kLink).
PathType TypeOfName(std::string_view name);
// Whether this user may write the file name leads to: on Linux a write bit
// that applies to the user, on Windows no read-only attribute and the
// access granted.
bool MayWriteFile(std::string_view name);
// Whether this user may make files in the folder (Windows leaves that to
// the folder's access rights, seen only when a file is made).
bool MayWriteInFolder(std::string_view folder);
// The permission bits (07777) of the file name leads to; nullopt where the
// system has none (Windows) or the file cannot be looked at.
std::optional<unsigned> PermissionBits(std::string_view name);
// Up to max_bytes from the start of the regular file that name leads to,
// read only while it is the file identity names (same device and inode, or
// volume and file index); nullopt when it cannot be read so.
std::optional<std::string> ReadHeadOf(std::string_view name, const FileIdentity& identity,
                                      size_t max_bytes);

// Any file, folder or link of that name.
bool FileExists(std::string_view name);
// Deletes a file; false when it is missing, a folder or open in this process.
bool RemoveFile(std::string_view name);

// Why the last file call of this thread failed, in the system's words
// ("Permission denied", "No space left on device"; UTF-8, in the user's
// language where the system has it); empty when the system gave no reason.
// Ask right after the call that failed: any later call may change it.
std::string LastFileFailure();
// Renames old_name to new_name; fails when new_name exists, checked and done
// in one step. A bare new name lies in the current directory.
bool RenameFile(std::string_view old_name, std::string_view new_name);

// folder (default: the temp folder) + a lower-case hexadecimal name of the
// clock plus a call counter + ".tmp", the first such name that does not
// exist. Nothing is created.
Text TempFileName(Clock& clock);
Text TempFileName(Clock& clock, std::string_view folder);

// The special folders in use; the values are the folder numbers of the
// desktop's own numbering.
enum class Folder : int {
  kDesktop = 3,
  kDocuments = 5,
  kTemp = 11,
};

// The folder's path, ending with "/"; empty when the folder cannot be had.
Text SpecialFolderPath(Folder folder);

// The part of a path after its last "/".
Text FileNamePart(std::string_view path);
// The folder part of a path, up to its last "/": "/" itself for a file in
// the root, and "C:/" for a file in a drive's root; empty without a "/".
Text FolderPart(std::string_view path);
// Whether a path is absolute on this system ("/..." on Linux; "C:/...",
// "C:\..." or "//server/..." on Windows).
bool IsAbsolutePath(std::string_view path);

// The bytes up to the first zero byte; empty for null.
Text TextFromPointer(const char* address);

// The on-disk (UTF-8) form of a GBK name, or nullopt when it does not
// convert exactly.
std::optional<std::string> NativeName(std::string_view gbk_name);
// The GBK form of an on-disk name, or nullopt when it does not convert
// exactly.
std::optional<Text> NameFromNative(std::string_view native_name);

// The current directory as a GBK path ending in "/", empty when it cannot be
// had or named in GBK.
Text CurrentDirectory();
// Moves the current directory; false when it cannot.
bool ChangeDirectory(std::string_view gbk_folder);

}  // namespace xiti
