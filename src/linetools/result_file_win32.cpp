// SPDX-License-Identifier: Apache-2.0
// The result file on Windows: written through the file table under a short
// temporary name beside its name, with no sharing, and moved to its name
// (never over an existing file) only when complete. The mode bits have no
// meaning there.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "linetools/result_file.h"
#include "toolkit/files.h"
#include "toolkit/temporary_files.h"

namespace xiti {
namespace {

std::atomic<unsigned> g_counter{0};

// A name beside name that no one else uses: short, so that it fits wherever
// the result's own name fits.
Text TemporaryBeside(const Text& name) {
  char part[48];
  snprintf(part, sizeof part, "~xiti%lx-%x.part", static_cast<unsigned long>(GetCurrentProcessId()),
           g_counter.fetch_add(1));
  const Text folder = FolderPart(name);
  if (folder.empty()) return Text(part);
  return folder.back() == '/' ? Concat(folder, part) : Concat(folder, "/", part);
}

}  // namespace

bool ResultFile::Create() {
  if (failed_) return false;
  if (file_ >= 0 || finished_) return true;
  const Text name = NextName();
  if (name.empty() || !NativeName(name) || (!clock_ && FileExists(name))) {
    failed_ = true;
    return false;
  }
  for (int i = 0; i < kNameTries; ++i) {
    const Text temp = TemporaryBeside(name);
    const FileHandle file = CreateNewDiskFile(temp, Share::kNone);
    if (file != 0) {
      file_ = file;
      name_ = name;
      temp_name_ = temp;
      if (const auto native = NativeName(temp)) slot_ = RegisterTemporaryFile(*native);
      buffer_.reserve(kBufferBytes);
      return true;
    }
    // Only a name that is taken is worth another try; a folder that refuses
    // refuses every name.
    if (!FileExists(temp)) break;
  }
  failed_ = true;
  return false;
}

bool ResultFile::WriteOut(std::string_view bytes) {
  return WriteBytes(static_cast<FileHandle>(file_), {bytes});
}

bool ResultFile::Finish() {
  if (finished_) return true;
  if (failed_ || file_ < 0) return false;
  if (!Flush()) return false;
  if (!FlushToDisk(static_cast<FileHandle>(file_))) {
    Abandon();
    return false;
  }
  CloseFile(static_cast<FileHandle>(file_));
  file_ = -1;
  HoldBeforeNamingForTest();
  // The move never replaces a file: a fixed name taken meanwhile fails, a
  // temporary name taken meanwhile is passed over for the next one.
  bool named = false;
  for (int i = 0; i < (clock_ ? kNameTries : 1) && !named; ++i) {
    if (i > 0) name_ = NextName();
    if (name_.empty()) break;
    named = RenameFile(temp_name_, name_);
    if (!named && !FileExists(name_)) break;
  }
  if (!named) {
    RemoveFile(temp_name_);
    ForgetTemporaryFile(slot_);
    slot_ = -1;
    failed_ = true;
    std::string().swap(buffer_);
    return false;
  }
  ForgetTemporaryFile(slot_);
  slot_ = -1;
  finished_ = true;
  std::string().swap(buffer_);
  return true;
}

void ResultFile::Abandon() {
  if (file_ >= 0) {
    CloseFile(static_cast<FileHandle>(file_));
    file_ = -1;
    RemoveFile(temp_name_);
  }
  ForgetTemporaryFile(slot_);
  slot_ = -1;
  failed_ = true;
  std::string().swap(buffer_);
}

}  // namespace xiti
