// SPDX-License-Identifier: Apache-2.0
// A result file written piece by piece, so that a large result never needs
// a second copy in memory.
//
// The file must be new: an existing file or a symbolic link of that name is
// neither followed nor overwritten. Without a fixed name, the file takes the
// next free temporary name in a folder (TempFileName + ".txt"); a name that
// turns out to be taken is passed over for the next one. The file is made on
// the first write, or by Create(), as a NewFileWriter (files.h): unnamed, or
// under a short temporary name, until Finish has written it whole and gives
// it its name. Writes are buffered. A result that cannot be written whole is
// removed, so no half-written file stays behind.
//
// Thread-safety: one writer belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/files.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

namespace xiti {

class ResultFile {
 public:
  // A file named by TempFileName(clock, folder) + ".txt".
  ResultFile(Clock& clock, Text folder);
  // A file of exactly this name (GBK); no other name is tried.
  explicit ResultFile(Text name);
  ~ResultFile();  // removes the file unless Finish succeeded

  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // The permission bits the file is created with (before the umask); by
  // default 0644.
  void set_mode(unsigned mode) { mode_ = mode; }

  // Creates the file if it is not there yet; false when it cannot be made.
  bool Create();
  // Adds bytes (creating the file first); false once anything has failed.
  bool Append(std::string_view bytes);
  // Writes out what is buffered and closes; true when the whole result is
  // on disk. After a failure the file is gone.
  bool Finish();

  bool created() const { return writer_.has_value() || finished_; }
  // The file's GBK name once it has one (after Finish).
  const Text& name() const { return name_; }

 private:
  static constexpr size_t kBufferBytes = size_t{1} << 20;
  // How many taken names are passed over before giving up.
  static constexpr int kNameTries = 1000;

  // The result's name: the fixed name, or the next temporary name.
  Text NextName() const;
  bool Flush();
  void Abandon();

  Clock* clock_ = nullptr;
  Text folder_;
  Text fixed_name_;
  Text name_;
  std::string buffer_;
  std::optional<NewFileWriter> writer_;  // while the file is written
  unsigned mode_ = 0644;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace xiti
