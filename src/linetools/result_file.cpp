// SPDX-License-Identifier: Apache-2.0
#include "linetools/result_file.h"

#include "toolkit/files.h"

namespace xiti {

ResultFile::ResultFile(Clock& clock, Text folder) : clock_(&clock), folder_(std::move(folder)) {}

ResultFile::ResultFile(Text name) : fixed_name_(std::move(name)) {}

ResultFile::~ResultFile() {
  if (!finished_) Abandon();
}

Text ResultFile::NextName() const {
  return clock_ ? Concat(TempFileName(*clock_, folder_), ".txt") : fixed_name_;
}

bool ResultFile::Create() {
  if (failed_) return false;
  if (writer_ || finished_) return true;
  // A fixed name already taken is refused at once; the naming refuses it
  // too, should it be taken meanwhile.
  if (!clock_ && (fixed_name_.empty() || !NativeName(fixed_name_) ||
                  TypeOfName(fixed_name_) != PathType::kMissing)) {
    failed_ = true;
    return false;
  }
  writer_.emplace(clock_ ? std::string_view(folder_) : std::string_view(FolderPart(fixed_name_)));
  if (!writer_->open()) {
    Abandon();
    return false;
  }
  buffer_.reserve(kBufferBytes);
  return true;
}

bool ResultFile::Append(std::string_view bytes) {
  if (!Create()) return false;
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    if (!Flush()) return false;
    if (bytes.size() >= kBufferBytes) {
      if (!writer_->Append(bytes)) {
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
  if (!writer_->Append(buffer_)) {
    Abandon();
    return false;
  }
  buffer_.clear();
  return true;
}

bool ResultFile::Finish() {
  if (finished_) return true;
  if (failed_ || !writer_) return false;
  if (!Flush()) return false;
  // A result can be made again, so it is not flushed to disk before it is
  // named; a fixed name taken meanwhile fails, a temporary name taken
  // meanwhile is passed over for the next one.
  const int tries = clock_ ? kNameTries : 1;
  for (int i = 0; i < tries; ++i) {
    const Text name = NextName();
    if (name.empty()) break;
    const NewFileNaming naming =
        writer_->Name(name, Durability::kCached, FileAccess::kUsual, mode_);
    if (naming == NewFileNaming::kNamed) {
      name_ = name;
      writer_.reset();
      finished_ = true;
      std::string().swap(buffer_);
      return true;
    }
    if (naming == NewFileNaming::kFailed) break;
  }
  Abandon();
  return false;
}

void ResultFile::Abandon() {
  writer_.reset();  // removes the unnamed file
  failed_ = true;
  std::string().swap(buffer_);
}

}  // namespace xiti
