// SPDX-License-Identifier: Apache-2.0
// The package on its way to disk: its bytes go to a hidden temporary file in
// the target folder (a name that begins with "." and, on Windows, the hidden
// attribute), which is flushed and given the package's name only when the
// package is whole, so no partial package is ever seen under that name; it
// is shown again first, so that the package is an ordinary visible file.
// The temporary file is removed when the package is dropped, when the object
// goes away unkept, and (through the temporary-file registry) when the
// program is interrupted.
//
// One object per download, used by one thread at a time.
#pragma once

#include <string_view>

#include "toolkit/files.h"
#include "toolkit/text.h"

namespace xiti {

class PackageFile {
 public:
  PackageFile() = default;
  ~PackageFile() { Drop(); }
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  // Creates the temporary file in folder (ends in "/", or empty for the
  // current directory); false when it cannot be created there.
  bool Create(const Text& folder);
  bool is_open() const { return file_ != 0; }
  // Appends bytes; false on a write error (a full disk, say).
  bool Append(std::string_view bytes);
  // Flushes the file and names it folder + name, or "name(1).ext" and so on
  // when that name is taken (an existing file or link is never replaced).
  // Gives the package's path, or empty when it could not be named (the
  // temporary file is removed then).
  Text Keep(const Text& name);
  // Removes the temporary file.
  void Drop();

 private:
  Text folder_;
  Text temp_;  // GBK path of the temporary file
  FileHandle file_ = 0;
  int slot_ = -1;  // in the temporary-file registry
};

}  // namespace xiti
