// SPDX-License-Identifier: Apache-2.0
// A result file written piece by piece, so that a large result never needs
// a second copy in memory.
//
// The file must be new: it is created exclusively, so an existing file or a
// symbolic link of that name is neither followed nor overwritten. Without a
// fixed name, the file is created in a folder under the next free temporary
// name (TempFileName + ".txt"); a name that turns out to be taken is passed
// over for the next one. The file is created on the first write, or by
// Create(), as an unnamed file where the file system allows, which takes its
// name only when Finish has written it whole; elsewhere (and on Windows) under
// a short temporary name beside it, registered for removal should the run be
// interrupted, and moved to its name by Finish. Writes are buffered. A result
// that cannot be written whole is removed, so no half-written file stays
// behind.
//
// Thread-safety: one writer belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

  bool created() const { return file_ >= 0 || finished_; }
  // The file's GBK name once it has one (at the latest after Finish).
  const Text& name() const { return name_; }

 private:
  static constexpr size_t kBufferBytes = size_t{1} << 20;
  // How many taken names are passed over before giving up.
  static constexpr int kNameTries = 1000;

  // The result's name: the fixed name, or the next temporary name.
  Text NextName() const;
  bool Flush();
  // Writes bytes straight to the open file (one file per system).
  bool WriteOut(std::string_view bytes);
  void Abandon();
  bool NameUnnamed();

  Clock* clock_ = nullptr;
  Text folder_;
  Text fixed_name_;
  Text name_;
  int slot_ = -1;  // among the temporary files while named and unfinished
  std::string native_name_;
  Text temp_name_;  // Windows: the name it is written under until Finish
  std::string buffer_;
  // The open file, -1 when none: a descriptor (result_file_posix.cpp) or a
  // handle of the file table (result_file_win32.cpp).
  intptr_t file_ = -1;
  unsigned mode_ = 0644;
  bool unnamed_ = false;  // written as an unnamed file, named by Finish
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace xiti
