// SPDX-License-Identifier: Apache-2.0
// The file table's system calls on Windows: names go to the system as
// UTF-16 (converted exactly from GBK), and the share modes are Windows' own.
#include <windows.h>
// windows.h first: the shell headers need its types.
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "toolkit/codec_os.h"
#include "toolkit/files_os.h"
#include "toolkit/temporary_files.h"

namespace xiti::os {
namespace {

std::atomic<uint32_t> g_replace_counter{0};

HANDLE AsHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

// Every share mode lets others delete or rename the file (so that a file
// held open for reading can still be replaced), except "none", which holds
// it against everything.
DWORD ShareFlags(Share share) {
  switch (share) {
    case Share::kReadWrite:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case Share::kWrite:
      return FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case Share::kRead:
      return FILE_SHARE_READ | FILE_SHARE_DELETE;
    case Share::kNone:
      return 0;
  }
  return 0;
}

bool IdOf(HANDLE h, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// A system path back to a GBK name with "/" between folders.
std::optional<Text> FromSystemPath(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  while (path.size() > 3 && path.back() == L'/') path.pop_back();
  return GbkFromWide(path);
}

// The full Windows form of a name (ReplaceFileW wants one).
std::optional<std::wstring> FullPath(const std::wstring& name) {
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return std::nullopt;
  full.resize(got);
  return full;
}

bool WriteAllAt(HANDLE h, std::string_view data, int64_t offset) {
  size_t done = 0;
  while (done < data.size()) {
    OVERLAPPED at{};
    const uint64_t where = static_cast<uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, data.data() + done, chunk, &written, &at) || written == 0) return false;
    done += written;
  }
  return true;
}

// A fresh file beside full, open for writing; CREATE_NEW never reuses
// anything. Others may read it and the rename needs delete sharing, but
// nobody writes it. Its name goes in temp, and it is registered for removal
// should the run be interrupted (slot: -1 when it could not be).
// A new file named stem + a number of this process + ending, the first such
// name that is free, registered for removal should the run be interrupted;
// INVALID_HANDLE_VALUE when none can be made.
HANDLE CreateTemporary(const std::wstring& stem, const wchar_t* ending, DWORD access, DWORD share,
                       std::wstring* temp, int* slot) {
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    *temp = stem + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(g_replace_counter.fetch_add(1)) + ending;
    h = CreateFileW(temp->c_str(), access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    // Only a name that is taken is worth another try.
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  if (h != INVALID_HANDLE_VALUE) *slot = RegisterTemporaryFile(Utf8FromWide(*temp));
  return h;
}

HANDLE CreateBeside(const std::wstring& full, std::wstring* temp, int* slot) {
  return CreateTemporary(full + L".", L".xiti-new", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, temp, slot);
}

bool WriteParts(HANDLE h, std::initializer_list<std::string_view> parts) {
  int64_t offset = 0;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!WriteAllAt(h, part, offset)) return false;
    offset += static_cast<int64_t>(part.size());
  }
  return true;
}

}  // namespace

bool SystemEnforcesSharing() { return true; }

NativeFile Open(std::string_view name, OpenMode open_mode, Share share, FileId* id) {
  const auto wide = WideFromGbk(name);
  if (!wide) return kNoFile;
  DWORD access = 0;
  DWORD disposition = OPEN_EXISTING;
  switch (open_mode) {
    case OpenMode::kRead:
      access = GENERIC_READ;
      break;
    case OpenMode::kWrite:
      access = GENERIC_WRITE;
      break;
    case OpenMode::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    case OpenMode::kWriteTruncate:
    case OpenMode::kWriteCreate:
      access = GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case OpenMode::kReadWriteCreate:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
  }
  const HANDLE h = CreateFileW(wide->c_str(), access, ShareFlags(share), nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNoFile;
  // Only disk files: not a console, pipe or device that happens to have the
  // name.
  if (GetFileType(h) != FILE_TYPE_DISK || !IdOf(h, id)) {
    CloseHandle(h);
    return kNoFile;
  }
  return reinterpret_cast<NativeFile>(h);
}

NativeFile CreateNew(std::string_view name, Share share, Visibility visibility, FileId* id) {
  const auto wide = WideFromGbk(name);
  if (!wide) return kNoFile;
  // Reading the attributes too, so that SetVisibility can keep the others.
  const HANDLE h = CreateFileW(
      wide->c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, ShareFlags(share), nullptr, CREATE_NEW,
      visibility == Visibility::kHidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNoFile;
  if (!IdOf(h, id)) {
    CloseHandle(h);
    DeleteFileW(wide->c_str());
    return kNoFile;
  }
  return reinterpret_cast<NativeFile>(h);
}

bool SetVisibility(NativeFile file, Visibility visibility) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(AsHandle(file), FileBasicInfo, &info, sizeof info)) {
    return false;
  }
  DWORD attributes = info.FileAttributes & ~FILE_ATTRIBUTE_NORMAL;
  if (visibility == Visibility::kHidden) {
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  } else {
    attributes &= ~FILE_ATTRIBUTE_HIDDEN;
  }
  if (attributes == (info.FileAttributes & ~FILE_ATTRIBUTE_NORMAL)) return true;
  // Through the handle rather than the name: it is this very file, held
  // without sharing perhaps, whatever its name leads to meanwhile. Zero
  // times are left as they are; no attributes at all are written as
  // "normal".
  FILE_BASIC_INFO change{};
  change.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(AsHandle(file), FileBasicInfo, &change, sizeof change) != 0;
}

void Close(NativeFile file) { CloseHandle(AsHandle(file)); }

bool WriteAt(NativeFile file, std::string_view data, int64_t offset) {
  return WriteAllAt(AsHandle(file), data, offset);
}

bool ReadAt(NativeFile file, int64_t offset, int64_t max_bytes, std::string* out) {
  out->clear();
  if (max_bytes <= 0) return true;
  out->resize(static_cast<size_t>(max_bytes));
  size_t got = 0;
  while (got < out->size()) {
    OVERLAPPED at{};
    const uint64_t where = static_cast<uint64_t>(offset) + got;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(out->size() - got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(AsHandle(file), out->data() + got, chunk, &read, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      out->clear();
      return false;
    }
    if (read == 0) break;
    got += read;
  }
  out->resize(got);
  return true;
}

int64_t Length(NativeFile file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(AsHandle(file), &size)) return -1;
  return size.QuadPart;
}

bool Truncate(NativeFile file) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = 0;
  return SetFileInformationByHandle(AsHandle(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool Flush(NativeFile file) { return FlushFileBuffers(AsHandle(file)) != 0; }

Entry Lookup(std::string_view name, FileId* id) {
  const auto wide = WideFromGbk(name);
  if (!wide) return Entry::kMissing;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Entry::kMissing;
  // The entry itself: a reparse point (link) is opened, not followed.
  const HANDLE h = CreateFileW(
      wide->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    IdOf(h, id);
    CloseHandle(h);
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Entry::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Entry::kFolder;
  return Entry::kFile;
}

std::optional<FileId> TargetId(std::string_view name) {
  const auto wide = WideFromGbk(name);
  if (!wide) return std::nullopt;
  const HANDLE h = CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  FileId id;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return id;
}

Entry LookupTarget(std::string_view name) {
  const auto wide = WideFromGbk(name);
  if (!wide) return Entry::kMissing;
  // Opened with links followed; no access asked, so that a file held open
  // without sharing can be looked at too.
  const HANDLE h =
      CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Entry::kMissing;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (!ok) return Entry::kOther;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Entry::kFolder;
  return type == FILE_TYPE_DISK ? Entry::kFile : Entry::kOther;
}

bool MayWrite(std::string_view name) {
  const auto wide = WideFromGbk(name);
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return false;
  }
  const HANDLE h = CreateFileW(wide->c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(h);
  return true;
}

bool MayWriteInFolder(std::string_view folder) {
  const auto wide = WideFromGbk(folder);
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool OnlySharingRefuses(std::string_view name) {
  const auto wide = WideFromGbk(name);
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return false;
  }
  const HANDLE h = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;  // it opens: something else refused
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::optional<unsigned> PermissionBits(std::string_view) { return std::nullopt; }

std::string LastFailure() {
  const DWORD error = GetLastError();
  return error == 0 ? std::string() : SystemErrorText(error);
}

// A new file written beside the name it is to replace, not yet flushed.
struct PendingReplace {
  Text name;          // the name to replace, as given
  std::wstring full;  // and in full
  std::wstring temp;  // the new file's name while it is written
  HANDLE h = INVALID_HANDLE_VALUE;
  int slot = -1;
  bool exists = false;
  DWORD attributes = 0;
  std::optional<bool> flushed;  // how Flush went, once it has run

  ~PendingReplace() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!temp.empty()) DeleteFileW(temp.c_str());
    ForgetTemporaryFile(slot);
  }
};

void PendingReplaceDeleter::operator()(PendingReplace* pending) const { delete pending; }

// Windows has no permission bits to set: access is left to the folder's
// rights.
PendingReplacePtr BeginReplace(std::string_view name, std::initializer_list<std::string_view> parts,
                               FileAccess) {
  const auto wide = WideFromGbk(name);
  if (!wide) return nullptr;
  const auto full = FullPath(*wide);
  if (!full) return nullptr;
  PendingReplacePtr pending(new PendingReplace);
  pending->name = Text(name);
  pending->full = *full;
  pending->attributes = GetFileAttributesW(full->c_str());
  pending->exists = pending->attributes != INVALID_FILE_ATTRIBUTES;
  if (pending->exists && (pending->attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  // A read-only file stays as it is.
  if (pending->exists && (pending->attributes & FILE_ATTRIBUTE_READONLY)) return nullptr;
  pending->h = CreateBeside(*full, &pending->temp, &pending->slot);
  if (pending->h == INVALID_HANDLE_VALUE) {
    pending->temp.clear();  // nothing was made
    return nullptr;
  }
  if (!WriteParts(pending->h, parts)) return nullptr;
  return pending;
}

bool Flush(PendingReplace& pending) {
  if (!pending.flushed) pending.flushed = FlushFileBuffers(pending.h) != 0;
  return *pending.flushed;
}

ReplaceResult FinishReplace(PendingReplacePtr pending, const ReplaceOptions& options) {
  ReplaceResult result;  // the owner is the folder's business on Windows: kKept
  if (!pending) return result;
  bool ok = Flush(*pending);
  // The new file takes the old one's attributes (hidden, archive, ...).
  if (ok && pending->exists) {
    const DWORD keep =
        pending->attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (keep != 0) SetFileAttributesW(pending->temp.c_str(), keep);
  }
  bool claimed = false;
  if (ok && options.claim_new_file) {
    // The claim keeps this very handle open (and locked) after the rename.
    claimed = SheetClaim::Adopt(reinterpret_cast<intptr_t>(pending->h), result.claim);
    ok = claimed;
  }
  if (claimed) {
    pending->h = INVALID_HANDLE_VALUE;  // the claim's now
  } else {
    CloseHandle(pending->h);
    pending->h = INVALID_HANDLE_VALUE;
  }
  if (ok && options.still_same && !options.still_same()) {
    result.status = ReplaceStatus::kChanged;
    result.claim.Release();
    return result;  // pending deletes the new file
  }
  // Its place in one step. A file held open without delete sharing refuses
  // the move and stays as it is. (ReplaceFileW would keep the security too,
  // but leaves a temporary of its own behind when it fails.)
  const wchar_t* temp = pending->temp.c_str();
  const wchar_t* full = pending->full.c_str();
  if (ok) {
    ok = MoveFileExW(temp, full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    // Wine refuses to replace a file that is open at all, delete sharing or
    // not: this process's own claim on the old file is given up (the last
    // check has passed) and the move tried once more.
    if (!ok && pending->exists && GetLastError() == ERROR_ACCESS_DENIED) {
      const std::optional<FileIdentity> old = IdentityOfPath(pending->name);
      if (old && ReleaseClaimsOn(*old)) {
        ok = MoveFileExW(temp, full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      }
    }
  }
  if (!ok) {
    result.claim.Release();
    return result;  // pending deletes the new file
  }
  pending->temp.clear();  // it has its final name
  result.status = ReplaceStatus::kReplaced;
  return result;
}

// A file of NewFileWriter: written under a short temporary name in its
// folder (so that it fits wherever its own name fits), shared with no one,
// and moved to its name when whole.
struct NewFile {
  std::wstring temp;  // its name until it is named; empty after
  HANDLE h = INVALID_HANDLE_VALUE;
  int slot = -1;
  int64_t size = 0;

  ~NewFile() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!temp.empty()) DeleteFileW(temp.c_str());
    ForgetTemporaryFile(slot);
  }
};

void NewFileDeleter::operator()(NewFile* file) const { delete file; }

namespace {

// A new file in the folder of that full path.
NewFilePtr BeginNewIn(std::wstring folder) {
  if (folder.empty() || (folder.back() != L'\\' && folder.back() != L'/')) folder += L'\\';
  NewFilePtr file(new NewFile);
  file->h =
      CreateTemporary(folder + L"~xiti", L".part", GENERIC_WRITE, 0, &file->temp, &file->slot);
  if (file->h == INVALID_HANDLE_VALUE) {
    file->temp.clear();  // nothing was made
    return nullptr;
  }
  return file;
}

}  // namespace

NewFilePtr BeginNew(std::string_view folder) {
  const auto wide = folder.empty() ? std::optional<std::wstring>(L".") : WideFromGbk(folder);
  const auto full = wide ? FullPath(*wide) : std::nullopt;
  return full ? BeginNewIn(*full) : nullptr;
}

bool AppendNew(NewFile& file, std::string_view bytes) {
  if (file.h == INVALID_HANDLE_VALUE || !WriteAllAt(file.h, bytes, file.size)) return false;
  file.size += static_cast<int64_t>(bytes.size());
  return true;
}

// Windows has no permission bits to set: access is left to the folder's
// rights.
NewFileNaming NameNew(NewFile& file, std::string_view name, Durability durability, FileAccess,
                      unsigned) {
  const auto wide = WideFromGbk(name);
  const auto full = wide ? FullPath(*wide) : std::nullopt;
  if (!full || file.temp.empty()) return NewFileNaming::kFailed;
  if (file.h != INVALID_HANDLE_VALUE) {
    const bool flushed = durability == Durability::kCached || FlushFileBuffers(file.h);
    CloseHandle(file.h);
    file.h = INVALID_HANDLE_VALUE;
    if (!flushed) return NewFileNaming::kFailed;
    HoldBeforeNamingForTest();
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name exists.
  if (MoveFileExW(file.temp.c_str(), full->c_str(), MOVEFILE_WRITE_THROUGH)) {
    file.temp.clear();
    ForgetTemporaryFile(file.slot);
    file.slot = -1;
    return NewFileNaming::kNamed;
  }
  const DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NewFileNaming::kTaken
                                                                     : NewFileNaming::kFailed;
}

bool WriteNew(std::string_view name, std::initializer_list<std::string_view> parts, FileAccess) {
  const auto wide = WideFromGbk(name);
  if (!wide) return false;
  const auto full = FullPath(*wide);
  if (!full) return false;
  // Anything of that name, a link included, is refused.
  if (GetFileAttributesW(full->c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  // Written whole beside the name and only then moved to it: an interrupted
  // run never leaves part of the file under its name.
  const size_t separator = full->find_last_of(L"\\/");
  NewFilePtr file =
      BeginNewIn(separator == std::wstring::npos ? L"." : full->substr(0, separator + 1));
  if (!file) return false;
  for (std::string_view part : parts) {
    if (!part.empty() && !AppendNew(*file, part)) return false;
  }
  return NameNew(*file, name, Durability::kFlushed, FileAccess::kUsual, 0777) ==
         NewFileNaming::kNamed;
}

bool Remove(std::string_view name) {
  const auto wide = WideFromGbk(name);
  return wide && DeleteFileW(wide->c_str()) != 0;
}

bool RenameNoReplace(std::string_view old_name, std::string_view new_name) {
  const auto from = WideFromGbk(old_name);
  const auto to = WideFromGbk(new_name);
  if (!from || !to) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  return MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

std::optional<Text> FolderPath(Folder folder) {
  if (folder == Folder::kTemp) {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    if (n == 0 || n > MAX_PATH + 1) return std::nullopt;
    return FromSystemPath(std::wstring(buffer, n));
  }
  if (folder == Folder::kDesktop || folder == Folder::kDocuments) {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(
        folder == Folder::kDesktop ? FOLDERID_Desktop : FOLDERID_Documents, 0, nullptr, &path);
    std::optional<Text> result;
    if (SUCCEEDED(hr) && path) result = FromSystemPath(path);
    CoTaskMemFree(path);
    return result;
  }
  return std::nullopt;
}

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  if (GetFileType(h) != FILE_TYPE_DISK) return std::nullopt;
  FileIdentity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // 100-nanosecond steps.
  identity.modified_ns = ((static_cast<int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                          info.ftLastWriteTime.dwLowDateTime) *
                         100;
  return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(NativeFile file) { return IdentityOfHandle(AsHandle(file)); }

std::optional<FileIdentity> IdentityOfPath(std::string_view name) {
  const auto wide = WideFromGbk(name);
  if (!wide || wide->empty()) return std::nullopt;
  // No access asked: a claimed file (no write sharing) can be looked at.
  const HANDLE h =
      CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(h);
  CloseHandle(h);
  return identity;
}

ClaimStatus OpenForClaim(std::string_view name, NativeFile* file) {
  const auto wide = WideFromGbk(name);
  if (!wide || wide->empty()) return ClaimStatus::kRefused;
  // Nobody may write the sheet while it is claimed; deleting (replacing) it
  // stays allowed, so that the marked sheet can take its place.
  const HANDLE h = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return ClaimStatus::kMissing;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return ClaimStatus::kBusy;
      default:
        return ClaimStatus::kRefused;
    }
  }
  *file = reinterpret_cast<NativeFile>(h);
  return ClaimStatus::kClaimed;
}

bool LockExclusive(NativeFile file) {
  // One byte far past any sheet's end: reads of the file are not in the
  // locked range, and a second claim of the same file fails at once.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  return LockFileEx(AsHandle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at) != 0;
}

bool IsAbsolute(std::string_view name) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  if (name.size() >= 2 && separator(name[0]) && separator(name[1])) return true;  // a share
  return name.size() >= 3 && name[1] == ':' && separator(name[2]);
}

std::optional<Text> CurrentFolder() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring buffer(needed, L'\0');
  const DWORD got = GetCurrentDirectoryW(needed, buffer.data());
  if (got == 0 || got >= needed) return std::nullopt;
  buffer.resize(got);
  return FromSystemPath(buffer);
}

bool ChangeFolder(std::string_view name) {
  const auto wide = WideFromGbk(name);
  return wide && SetCurrentDirectoryW(wide->c_str()) != 0;
}

}  // namespace xiti::os
