// SPDX-License-Identifier: Apache-2.0
// Paths on Windows: the UTF-8 of the command line goes to the system as
// UTF-16; what comes back uses "/" between folders, like the rest of the tool.
#include <windows.h>

#include <memory>

#include "cli/native_paths.h"
#include "toolkit/codec_os.h"

namespace xiti::cli {
namespace {

std::wstring Wide(const std::string& path) { return os::WideFromUtf8(path); }

// Backslashes are replaced while the path is still UTF-16, and the result is then converted; e.g.
// C:\a\b becomes C:/a/b.
std::string Utf8WithSlashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  return os::Utf8FromWide(path);
}

}  // namespace

// Any failure, not only a missing file, leaves kind kMissing and puts the system's error text in
// error; e.g. a path whose attributes cannot be read also reads as missing.
PathInfo LookAtPath(const std::string& path) {
  PathInfo info;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    info.error = os::SystemErrorText(GetLastError());
    return info;
  }
  // Anything that is neither a folder nor a device counts as a file; kLink never comes from here.
  info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder
              : (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)  ? PathKind::kOther
                                                                 : PathKind::kFile;
  // Joins the two 32-bit halves; e.g. high 1 and low 0 give 4294967296 bytes.
  info.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return info;
}

PathInfo LookAtName(const std::string& path) {
  // Size and error come from LookAtPath, and only the kind is replaced; any reparse point, not
  // only a symbolic link, is reported as kLink.
  PathInfo info = LookAtPath(path);
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    info.kind = PathKind::kLink;
  }
  return info;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2]{};
  const std::string* paths[2] = {&a, &b};
  // Each path is opened, read and closed in turn, and a failure on either one gives false.
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder, so two folders can be compared too.
  for (int i = 0; i < 2; ++i) {
    // No access asked: the attributes can be read even of a file held open
    // without sharing.
    const HANDLE h = CreateFileW(Wide(*paths[i]).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = GetFileInformationByHandle(h, &info[i]);
    CloseHandle(h);
    if (!ok) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool PathTaken(const std::string& path) {
  // Any attribute answer means something has the name; a lookup that fails for any reason counts
  // as the name being free.
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CanRead(const std::string& path, std::string* error) {
  // Opening for reading with full sharing tests permission without keeping others out, and the
  // handle is closed at once.
  const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = os::SystemErrorText(GetLastError());
    return false;
  }
  CloseHandle(h);
  return true;
}

// Works directly on the UTF-8 bytes: a backslash byte never occurs inside a multi-byte UTF-8
// sequence, so only real separators change.
std::string WithSlashes(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool IsAbsolutePath(const std::string& path) {
  // Two leading separators of either kind mark a UNC path; e.g. //srv/share and \\srv\share both
  // count.
  if (path.size() >= 2 && (path[0] == '/' || path[0] == '\\') &&
      (path[1] == '/' || path[1] == '\\')) {
    return true;  // \\server\share
  }
  // A drive letter needs a separator after the colon: C:/x is absolute, but C:x is relative to
  // that drive's current folder and is not.
  return path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = Wide(path);
  // Called first without a buffer, it returns the size needed including the terminator. The second
  // call returns the length without it, so got >= needed means the answer grew between the calls,
  // and the path is then kept as given.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return path;
  full.resize(got);
  return Utf8WithSlashes(full);
}

std::optional<std::string> RealFolder(const std::string& folder) {
  const HANDLE h = CreateFileW(Wide(folder).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  // The buffer holds 32768 wide characters. A result that does not fit makes the call return the
  // size it needs, which the n >= 32768 test rejects.
  wchar_t buffer[32768];
  const DWORD n = GetFinalPathNameByHandleW(h, buffer, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= 32768) return std::nullopt;
  std::wstring path(buffer, n);
  if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
  return Utf8WithSlashes(path);
}

std::optional<std::vector<std::string>> FileNamesIn(const std::string& folder) {
  std::wstring pattern = Wide(folder);
  // A backslash is added only when the folder lacks a trailing separator, then the wildcard
  // follows; e.g. C:/t gives C:/t\*, and an empty folder gives * alone, which searches the current
  // folder.
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    // A search that matches nothing gives an empty list, not a failure.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>();
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    // Folders (including . and ..) and devices are skipped; every other entry is listed under the
    // name as found.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
    names.push_back(os::Utf8FromWide(found.cFileName));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

// Counts UTF-16 units, so a character outside the BMP counts twice; e.g. 128 such characters take
// 256 units and are too long.
bool NameTooLong(const std::string& name) { return Wide(name).size() > 255; }

}  // namespace xiti::cli
