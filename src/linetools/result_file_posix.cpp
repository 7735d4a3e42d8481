// SPDX-License-Identifier: Apache-2.0
// The result file on Linux: an unnamed file (O_TMPFILE) linked to its name
// when complete, or an exclusive create where the file system has no
// unnamed files.
#include "linetools/result_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/files.h"
#include "toolkit/temporary_files.h"

namespace xiti {
namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t w = write(fd, data, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    data += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

// Creates the file exclusively; -1 with errno set when it cannot.
int CreateExclusive(const std::string& native, unsigned mode) {
  return open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}

// The folder part of a native path, "." for a bare name.
std::string FolderOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
}

Text WithSlashOf(const Text& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

bool ResultFile::Create() {
  if (failed_) return false;
  if (file_ >= 0 || finished_) return true;
  // An unnamed file in the result's folder, named only when complete: no
  // partial result is ever seen under its name, and an interrupted run
  // leaves nothing behind.
  const Text probe = clock_ ? Concat(WithSlashOf(folder_), "x") : fixed_name_;
  if (const auto native = NativeName(probe); native && !probe.empty()) {
    // A fixed name already taken is refused at once; the final link refuses
    // it too, should it be taken meanwhile.
    struct stat st {};
    if (!clock_ && lstat(native->c_str(), &st) == 0) {
      failed_ = true;
      return false;
    }
    const int fd = open(FolderOf(*native).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                        static_cast<mode_t>(mode_));
    if (fd >= 0) {
      file_ = fd;
      unnamed_ = true;
      buffer_.reserve(kBufferBytes);
      return true;
    }
  }
  const int tries = clock_ ? kNameTries : 1;
  for (int i = 0; i < tries; ++i) {
    const Text name = NextName();
    const auto native = NativeName(name);
    if (name.empty() || !native) break;
    const int fd = CreateExclusive(*native, mode_);
    if (fd >= 0) {
      file_ = fd;
      name_ = name;
      native_name_ = *native;
      // Named while it is written here: removed should the run be interrupted.
      slot_ = RegisterTemporaryFile(native_name_);
      buffer_.reserve(kBufferBytes);
      return true;
    }
    if (errno != EEXIST) break;  // the folder refuses: another name won't help
  }
  failed_ = true;
  return false;
}

bool ResultFile::WriteOut(std::string_view bytes) {
  return WriteAll(static_cast<int>(file_), bytes.data(), bytes.size());
}

bool ResultFile::Finish() {
  if (finished_) return true;
  if (failed_ || file_ < 0) return false;
  if (!Flush()) return false;
  HoldBeforeNamingForTest();
  if (unnamed_ && !NameUnnamed()) {
    Abandon();
    return false;
  }
  const int fd = file_;
  file_ = -1;
  if (close(fd) != 0) {
    unlink(native_name_.c_str());
    ForgetTemporaryFile(slot_);
    slot_ = -1;
    failed_ = true;
    return false;
  }
  finished_ = true;
  ForgetTemporaryFile(slot_);
  slot_ = -1;
  std::string().swap(buffer_);
  return true;
}

bool ResultFile::NameUnnamed() {
  char proc[64];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", static_cast<int>(file_));
  const int tries = clock_ ? kNameTries : 1;
  for (int i = 0; i < tries; ++i) {
    const Text name = NextName();
    const auto native = NativeName(name);
    if (name.empty() || !native) return false;
    // A link never replaces an existing name, a symbolic link included.
    if (linkat(AT_FDCWD, proc, AT_FDCWD, native->c_str(), AT_SYMLINK_FOLLOW) == 0) {
      unnamed_ = false;
      name_ = name;
      native_name_ = *native;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void ResultFile::Abandon() {
  if (file_ >= 0) {
    close(file_);
    file_ = -1;
    if (!unnamed_) unlink(native_name_.c_str());
  }
  ForgetTemporaryFile(slot_);
  slot_ = -1;
  failed_ = true;
  std::string().swap(buffer_);
}

}  // namespace xiti
