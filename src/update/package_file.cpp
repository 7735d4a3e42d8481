// SPDX-License-Identifier: Apache-2.0
#include "update/package_file.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "toolkit/files.h"
#include "toolkit/temporary_files.h"
#include "update/download_address.h"

namespace xiti {
namespace {

// Names tried beside an existing file: "pkg(1).zip" up to this number.
constexpr int kMaxNameNumber = 999;

// Temporary names differ between runs (a random start) and within one.
std::atomic<unsigned> g_counter{std::random_device()()};

}  // namespace

bool PackageFile::Create(const Text& folder) {
  Drop();
  folder_ = folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".xiti-%08x.part", g_counter.fetch_add(1));
    const Text temp = Concat(folder, name);
    const auto native = NativeName(temp);
    if (!native) return false;
    // A new file only: never an existing one, never through a link. Hidden
    // while it is written: the dot hides it on Linux, the attribute on
    // Windows.
    const FileHandle file = CreateNewDiskFile(temp, Share::kNone, Visibility::kHidden);
    if (file == 0) {
      if (FileExists(temp)) continue;
      return false;
    }
    file_ = file;
    temp_ = temp;
    slot_ = RegisterTemporaryFile(*native);
    return true;
  }
  return false;
}

bool PackageFile::Append(std::string_view bytes) {
  return file_ != 0 && WriteBytes(file_, {bytes});
}

Text PackageFile::Keep(const Text& name) {
  if (file_ == 0) return Text();
  // The whole package shows like any other file once it has its name. Should
  // the system refuse that, it is kept all the same: complete, only hidden.
  SetFileVisibility(file_, Visibility::kShown);
  const bool flushed = FlushToDisk(file_);
  CloseFile(file_);
  file_ = 0;
  if (!flushed) {
    Drop();
    return Text();
  }
  for (int number = 0; number <= kMaxNameNumber; ++number) {
    const Text path = Concat(folder_, number == 0 ? Text(name) : NumberedFileName(name, number));
    if (RenameFile(temp_, path)) {
      ForgetTemporaryFile(slot_);
      slot_ = -1;
      temp_.clear();
      return path;
    }
    if (!FileExists(path)) break;  // refused for another reason
  }
  Drop();
  return Text();
}

void PackageFile::Drop() {
  if (file_ != 0) {
    CloseFile(file_);
    file_ = 0;
  }
  if (!temp_.empty()) {
    RemoveFile(temp_);
    temp_.clear();
  }
  ForgetTemporaryFile(slot_);
  slot_ = -1;
}

}  // namespace xiti
