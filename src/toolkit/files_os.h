// SPDX-License-Identifier: Apache-2.0
// The system's side of the file table: the few calls that touch the file
// system, one implementation per system (files_posix.cpp, files_win32.cpp),
// chosen when the program is built. Names come in as GBK texts with "/"
// between folders; each implementation converts them exactly or fails.
//
// Every function is safe to call from any thread; a native file is used by
// one thread at a time (the file table locks its entry).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/files.h"
#include "toolkit/text.h"

namespace xiti::os {

// A descriptor (POSIX) or a HANDLE (Windows); kNoFile when none.
using NativeFile = intptr_t;
inline constexpr NativeFile kNoFile = -1;

// What names one file on its volume: device and inode, or volume serial and
// file index.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// True when the system enforces the share modes between opens itself
// (Windows); otherwise the file table enforces them within the process.
bool SystemEnforcesSharing();

// Opens an existing file (or creates one, as the mode says) that is not a
// folder, without truncating it. kNoFile on any failure.
NativeFile Open(std::string_view name, OpenMode mode, Share share, FileId* id);
// Creates name, which must not exist (a link counts as existing), hidden
// from the start where visibility asks it and the system has the attribute.
NativeFile CreateNew(std::string_view name, Share share, Visibility visibility, FileId* id);
// Sets or clears the hidden attribute through the open file (true without
// any change where the system has none).
bool SetVisibility(NativeFile file, Visibility visibility);
void Close(NativeFile file);

bool WriteAt(NativeFile file, std::string_view data, int64_t offset);
// Reads [offset, offset + max_bytes); false on a read error.
bool ReadAt(NativeFile file, int64_t offset, int64_t max_bytes, std::string* out);
// The file's length, -1 when it cannot be had.
int64_t Length(NativeFile file);
bool Truncate(NativeFile file);
// Writes what the system holds of the file to the disk.
bool Flush(NativeFile file);

// What a name is on disk, without following a last symbolic link.
enum class Entry { kMissing, kFile, kFolder, kLink, kOther };
Entry Lookup(std::string_view name, FileId* id);
// The identity of the file a name leads to (links followed); nullopt when it
// leads nowhere or to a folder.
std::optional<FileId> TargetId(std::string_view name);

// What a name leads to, links followed (a dangling link is kMissing).
Entry LookupTarget(std::string_view name);
// Whether this user may write the file name leads to: a write bit for the
// user (POSIX), no read-only attribute and write access granted (Windows).
bool MayWrite(std::string_view name);
// Whether this user may make files in the folder: write access to the
// folder (POSIX); any existing folder (Windows, where the access
// rights decide when the file is made).
bool MayWriteInFolder(std::string_view folder);
// The system's words for why its last call on this thread failed (errno's
// text, or GetLastError's), UTF-8; empty when it gave no reason.
std::string LastFailure();

// Whether opening the file for writing fails only for a sharing conflict
// (always false where the system has no share modes).
bool OnlySharingRefuses(std::string_view name);
// The permission bits of the file name leads to; nullopt where the system
// has none (Windows) or the file cannot be looked at.
std::optional<unsigned> PermissionBits(std::string_view name);

// A replacement in steps, as PendingReplacement (files.h) promises.
// BeginReplace writes the pieces to a new file beside name (nullptr, with
// name untouched and no temporary left, on any failure); Flush writes it to
// disk (once; later calls give the first one's answer); FinishReplace
// flushes it unless that was done and puts it in name's place in one step,
// as ReplaceFileGuarded promises.
PendingReplacePtr BeginReplace(std::string_view name, std::initializer_list<std::string_view> parts,
                               FileAccess access);
bool Flush(PendingReplace& pending);
ReplaceResult FinishReplace(PendingReplacePtr pending, const ReplaceOptions& options);
// Creates name, which must not exist (not even as a symbolic link), holding
// the pieces, as WriteNewFile (files.h) promises: written and flushed beside
// the name, and given it only when complete.
bool WriteNew(std::string_view name, std::initializer_list<std::string_view> parts,
              FileAccess access);
// NewFileWriter's steps (files.h): BeginNew makes the file in folder
// (nullptr when it cannot), AppendNew writes at its end, NameNew gives it
// name (closing it unless the name was taken).
NewFilePtr BeginNew(std::string_view folder);
bool AppendNew(NewFile& file, std::string_view bytes);
NewFileNaming NameNew(NewFile& file, std::string_view name, Durability durability,
                      FileAccess access, unsigned mode_limit);
bool Remove(std::string_view name);
// Fails when to exists, checked and done in one step.
bool RenameNoReplace(std::string_view from, std::string_view to);

// Marking's claim (sheet_claim.h). The identity of an open regular file:
// device and inode (POSIX) or volume serial and file index (Windows), size
// and modification time; nullopt for anything else.
std::optional<FileIdentity> IdentityOf(NativeFile file);
// The identity of the regular file a name leads to (links followed).
std::optional<FileIdentity> IdentityOfPath(std::string_view name);
// Opens name for reading as a claim does: on Windows without write sharing
// (with delete sharing, so that the file can still be replaced). kClaimed
// means opened (not yet locked); kBusy that another open holds it.
ClaimStatus OpenForClaim(std::string_view name, NativeFile* file);
// An exclusive lock that other runs see, taken without waiting; the system
// drops it when the file is closed or the process dies.
bool LockExclusive(NativeFile file);

// Releases every claim of this process on the file with that device and
// inode (sheet_claim.cpp); whether there was one. For a system that cannot
// replace a file while it is open (Wine), once the last check has passed.
bool ReleaseClaimsOn(const FileIdentity& file);

// Whether a name is absolute rather than relative to the current folder.
bool IsAbsolute(std::string_view name);

// The folder as a GBK path without a final "/", nullopt when there is none.
std::optional<Text> FolderPath(Folder folder);
std::optional<Text> CurrentFolder();
bool ChangeFolder(std::string_view name);

}  // namespace xiti::os
