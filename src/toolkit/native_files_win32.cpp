// SPDX-License-Identifier: Apache-2.0
// The calls on on-disk names on Windows: a byte-range lock on a lock file inside the
// folder, and %APPDATA%\xiti (the roaming application data) as the default
// data folder.
#include <windows.h>
// windows.h first: the shell headers need its types.
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "toolkit/codec_os.h"
#include "toolkit/native_files.h"

namespace xiti::os {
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

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
  const HANDLE h = CreateFileW(Wide(folder + "/lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason_ = os::SystemErrorText(GetLastError());
    return;
  }
  OVERLAPPED at{};
  // Waits for the other run, as flock does; closing the handle (or the end
  // of the process) releases it.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    reason_ = os::SystemErrorText(GetLastError());
    CloseHandle(h);
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
}

FolderLock::~FolderLock() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

FolderState LookAtFolder(const std::string& folder) {
  // The folder's own handle (a junction followed): what it is, and whether
  // it can be opened at all.
  const HANDLE h = CreateFileW(Wide(folder).c_str(), FILE_LIST_DIRECTORY,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (Missing(error)) {
      const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return {Found::kRefused, "a link to nothing"};
      }
      return {Found::kMissing, {}};
    }
    return {Found::kRefused, os::SystemErrorText(error)};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (!known) return {Found::kRefused, os::SystemErrorText(error)};
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {Found::kRefused, "a file, not a folder"};
  }
  // The folder lies in the user's own profile, which Windows keeps to the
  // user; its owner (often the Administrators group) is not compared.
  return {Found::kPresent, {}};
}

// MakeFolders with its reason: empty when the folder is there now.
static std::string FolderMadeProblem(const std::string& path) {
  for (size_t p = 1; p <= path.size(); ++p) {
    if (p != path.size() && path[p] != '/' && path[p] != '\\') continue;
    const std::string part = path.substr(0, p);
    // "C:" alone, or a share's server, is no folder to make.
    if (part.size() <= 2 || part.back() == ':') continue;
    if (!CreateDirectoryW(Wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
        GetLastError() != ERROR_ACCESS_DENIED) {
      return part + ": " + os::SystemErrorText(GetLastError());
    }
  }
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return os::SystemErrorText(GetLastError());
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? std::string() : "a file, not a folder";
}

bool MakeFolders(const std::string& path, std::string* reason) {
  std::string problem = FolderMadeProblem(path);
  if (reason) *reason = problem;
  return problem.empty();
}

std::string WritableReason(const std::string& folder) {
  // A file made and gone again: the only sure answer on Windows.
  // Named apart for each process, thread and call: runs and threads probe
  // at once.
  static std::atomic<unsigned> calls{0};
  const std::wstring probe =
      Wide(folder + "/.probe-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetCurrentThreadId()) + "-" + std::to_string(calls++));
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return os::SystemErrorText(GetLastError());
  CloseHandle(h);
  return {};
}

FileBytes ReadRegularFile(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (Missing(error)) return {Found::kMissing, {}, {}};
    return {Found::kRefused, {}, os::SystemErrorText(error)};
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {Found::kRefused, {}, "a folder, not a file"};
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return {Found::kRefused, {}, "a link, not a regular file"};
  }
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {Found::kRefused, {}, os::SystemErrorText(GetLastError())};
  FileBytes file;
  // A pipe or a device under the name is never read: it could wait.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    file.reason = "not a regular file";
    return file;
  }
  char buffer[65536];
  DWORD n = 0;
  for (;;) {
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      file.reason = os::SystemErrorText(GetLastError());
      break;
    }
    if (n == 0) {
      file.found = Found::kPresent;
      break;
    }
    file.bytes.append(buffer, n);
  }
  CloseHandle(h);
  if (file.found != Found::kPresent) file.bytes.clear();
  return file;
}

FolderNames ListFolder(const std::string& folder) {
  FolderNames listed;
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW(Wide(folder + "/*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (Missing(error)) {
      listed.found = Found::kMissing;
    } else {
      listed.reason = os::SystemErrorText(error);
    }
    return listed;
  }
  do {
    listed.names.push_back(os::Utf8FromWide(found.cFileName));
  } while (FindNextFileW(h, &found));
  const DWORD error = GetLastError();
  FindClose(h);
  if (error != ERROR_NO_MORE_FILES) {
    listed.names.clear();
    listed.reason = os::SystemErrorText(error);
    return listed;
  }
  listed.found = Found::kPresent;
  return listed;
}

std::string NotRegularReason(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return Missing(error) ? "missing" : os::SystemErrorText(error);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a link";
  if (attributes & FILE_ATTRIBUTE_DEVICE) return "a device";
  return {};
}

bool NameTaken(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string RemoveFile(const std::string& path) {
  return DeleteFileW(Wide(path).c_str()) ? std::string() : os::SystemErrorText(GetLastError());
}

std::string Variable(const char* name) {
  const wchar_t* v = _wgetenv(Wide(name).c_str());
  return v && *v ? os::Utf8FromWide(v) : std::string();
}

std::string UserDataFolder() {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) && path) {
    folder = WithSlashes(path) + "/xiti";
  }
  CoTaskMemFree(path);
  return folder;
}

std::string NoUserDataFolderReason() { return "the application data folder is unknown"; }

}  // namespace xiti::os
