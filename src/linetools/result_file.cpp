// SPDX-License-Identifier: Apache-2.0
// The result file's buffering, the same on every system; creating, writing
// out and naming are in result_file_posix.cpp and result_file_win32.cpp.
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

bool ResultFile::Append(std::string_view bytes) {
  if (!Create()) return false;
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    if (!Flush()) return false;
    if (bytes.size() >= kBufferBytes) {
      if (!WriteOut(bytes)) {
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
  if (!WriteOut(buffer_)) {
    Abandon();
    return false;
  }
  buffer_.clear();
  return true;
}

}  // namespace xiti
