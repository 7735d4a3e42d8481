// SPDX-License-Identifier: Apache-2.0
// The records folder on Windows: a byte-range lock on a lock file inside the
// folder, and %APPDATA%\xiti (the roaming application data) as the default
// data folder.
#include <windows.h>
// windows.h first: the shell headers need its types.
#include <shlobj.h>

#include <cstdlib>

#include "records/record_folder.h"
#include "toolkit/codec_os.h"

namespace xiti::record_folder {
namespace {

std::wstring Wide(const std::string& path) { return os::WideFromUtf8(path); }

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A system path with "/" between folders, as the store joins its names.
std::string WithSlashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  return os::Utf8FromWide(path);
}

}  // namespace

// The lock is one byte of the file "lock" in the folder, created on first use. The share modes let
// other processes open the same file so they can wait on the byte.
FolderLock::FolderLock(const std::string& folder) {
  const HANDLE h = CreateFileW(Wide(folder + "/lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // handle_ keeps its -1 until the lock is held, so any failure here leaves Held() false.
  if (h == INVALID_HANDLE_VALUE) return;
  // A zeroed OVERLAPPED puts the locked byte at offset 0. Without LOCKFILE_FAIL_IMMEDIATELY,
  // LockFileEx blocks until the byte is free.
  OVERLAPPED at{};
  // Waits for the other run, as flock does; closing the handle (or the end
  // of the process) releases it.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    CloseHandle(h);
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
}

FolderLock::~FolderLock() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

// Takes both "/" and "\" as separators, because system paths may bring backslashes. Each prefix
// ending at one is created, and then the whole path.
bool MakeFolders(const std::string& path) {
  for (size_t p = 1; p <= path.size(); ++p) {
    if (p != path.size() && path[p] != '/' && path[p] != '\\') continue;
    const std::string part = path.substr(0, p);
    // "C:" alone, or a share's server, is no folder to make.
    if (part.size() <= 2 || part.back() == ':') continue;
    // Access denied is passed over like "already exists": an existing part that cannot be created
    // in, such as a drive root, does not end the walk. The attribute test below decides the
    // result.
    if (!CreateDirectoryW(Wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
        GetLastError() != ERROR_ACCESS_DENIED) {
      return false;
    }
  }
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The attribute check turns away folders and reparse points (links) before opening.
std::optional<std::string> ReadRegular(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    return std::nullopt;
  }
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target. The broad share modes
  // let other processes go on writing, renaming or deleting the file while it is read.
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD n = 0;
  bool ok = true;
  for (;;) {
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      ok = false;
      break;
    }
    // A successful ReadFile that returns 0 bytes marks the end of the file.
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::string>> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW(Wide(folder + "/*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return names;
    return std::nullopt;
  }
  do {
    names.push_back(os::Utf8FromWide(found.cFileName));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

// GetFileAttributesW gives the attributes of a link itself, so a link counts as a taken name.
bool NameTaken(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsRegularFile(const std::string& path) {
  // Folders, reparse points and devices are refused; any other name with attributes counts as a
  // regular file.
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes &
           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

std::string Variable(const char* name) {
  // The wide form of the environment keeps values outside ASCII intact before they are turned into
  // UTF-8.
  const wchar_t* v = _wgetenv(Wide(name).c_str());
  return v && *v ? os::Utf8FromWide(v) : std::string();
}

std::string UserDataFolder() {
  PWSTR path = nullptr;
  std::string folder;
  // The path is converted to forward slashes, so "/xiti" and the store's own joins use one
  // separator.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) && path) {
    folder = WithSlashes(path) + "/xiti";
  }
  // The system allocates the returned path and it must be freed here. CoTaskMemFree also accepts a
  // null pointer when the call failed.
  CoTaskMemFree(path);
  return folder;
}

}  // namespace xiti::record_folder
