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
// Creates name, which must not exist (a link counts as existing).
NativeFile CreateNew(std::string_view name, Share share, FileId* id);
void Close(NativeFile file);

bool WriteAt(NativeFile file, std::string_view data, int64_t offset);
// Reads [offset, offset + max_bytes); false on a read error.
bool ReadAt(NativeFile file, int64_t offset, int64_t max_bytes, std::string* out);
// The file's length, -1 when it cannot be had.
int64_t Length(NativeFile file);
bool Truncate(NativeFile file);

// What a name is on disk, without following a last symbolic link.
enum class Entry { kMissing, kFile, kFolder, kLink, kOther };
Entry Lookup(std::string_view name, FileId* id);
// The identity of the file a name leads to (links followed); nullopt when it
// leads nowhere or to a folder.
std::optional<FileId> TargetId(std::string_view name);

// Writes the pieces to a new file beside name, flushes it to disk and puts it
// in name's place in one step; false, with name untouched and no temporary
// left, on any failure.
bool ReplaceWith(std::string_view name, std::initializer_list<std::string_view> parts);
bool Remove(std::string_view name);
// Fails when to exists, checked and done in one step.
bool RenameNoReplace(std::string_view from, std::string_view to);

// Whether a name is absolute rather than relative to the current folder.
bool IsAbsolute(std::string_view name);

// The folder as a GBK path without a final "/", nullopt when there is none.
std::optional<Text> FolderPath(Folder folder);
std::optional<Text> CurrentFolder();
bool ChangeFolder(std::string_view name);

}  // namespace xiti::os
