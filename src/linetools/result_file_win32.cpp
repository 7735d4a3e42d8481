// SPDX-License-Identifier: Apache-2.0
// The result file on Windows: created under its name through the file
// table, with no sharing, and removed when it cannot be finished. The mode
// bits have no meaning there.
#include "linetools/result_file.h"

#include "toolkit/files.h"

namespace xiti {
namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;
// How many taken temporary names are passed over before giving up.
constexpr int kNameTries = 1000;

}  // namespace

ResultFile::ResultFile(Clock& clock, Text folder) : clock_(&clock), folder_(std::move(folder)) {}

ResultFile::ResultFile(Text name) : fixed_name_(std::move(name)) {}

ResultFile::~ResultFile() {
  if (!finished_) Abandon();
}

bool ResultFile::Create() {
  if (failed_) return false;
  if (file_ >= 0 || finished_) return true;
  const int tries = clock_ ? kNameTries : 1;
  for (int i = 0; i < tries; ++i) {
    const Text name = clock_ ? Concat(TempFileName(*clock_, folder_), ".txt") : fixed_name_;
    if (name.empty() || !NativeName(name)) break;
    const FileHandle file = CreateNewDiskFile(name, Share::kNone);
    if (file != 0) {
      file_ = file;
      name_ = name;
      buffer_.reserve(kBufferBytes);
      return true;
    }
    // Only a name that is taken is worth another try; a folder that refuses
    // refuses every name.
    if (!FileExists(name)) break;
  }
  failed_ = true;
  return false;
}

bool ResultFile::Append(std::string_view bytes) {
  if (!Create()) return false;
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    if (!Flush()) return false;
    if (bytes.size() >= kBufferBytes) {
      if (!WriteBytes(static_cast<FileHandle>(file_), {bytes})) {
        Abandon();
        return false;
      }
      return true;
    }
  }
  buffer_.append(bytes);
  return true;
}

bool ResultFile::Flush() {
  if (buffer_.empty()) return true;
  if (!WriteBytes(static_cast<FileHandle>(file_), {buffer_})) {
    Abandon();
    return false;
  }
  buffer_.clear();
  return true;
}

bool ResultFile::Finish() {
  if (finished_) return true;
  if (failed_ || file_ < 0) return false;
  if (!Flush()) return false;
  CloseFile(static_cast<FileHandle>(file_));
  file_ = -1;
  finished_ = true;
  std::string().swap(buffer_);
  return true;
}

void ResultFile::Abandon() {
  if (file_ >= 0) {
    CloseFile(static_cast<FileHandle>(file_));
    file_ = -1;
    RemoveFile(name_);
  }
  failed_ = true;
  std::string().swap(buffer_);
}

}  // namespace xiti
