// SPDX-License-Identifier: Apache-2.0
// A tiny disk for tests: a tmpfs of a few pages mounted on a new folder, which
// a test can fill up or make read-only, and which goes away with the object.
//
// Mounting needs the superuser; without it (or where mounting is refused)
// mounted() is false and the test should skip. One object per test, used by
// the test's own thread.
#pragma once

#include <string>

namespace xiti::testing {

class SmallDisk {
 public:
  // Creates folder (native path) and mounts a tmpfs of size bytes on it.
  SmallDisk(std::string folder, long size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Why it is not mounted (for the skip message).
  const std::string& why_not() const { return why_not_; }
  const std::string& folder() const { return folder_; }

  // Writes the file "filler" until no byte more fits; gives its size.
  long Fill();
  // Mounts the disk again read-only; false when that is refused.
  bool MakeReadOnly();

 private:
  std::string folder_;
  std::string options_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace xiti::testing
