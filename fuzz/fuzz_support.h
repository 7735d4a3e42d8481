// SPDX-License-Identifier: Apache-2.0
// A small stand-in for the desktop that the fuzz targets hand to the core
// (beside the core's own in-memory fields), plus a scratch folder for targets
// that write files. Neither needs GoogleTest or Qt.
//
// A fuzz target runs one input at a time on one thread; the desktop is not
// meant to be shared between threads.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/memory_fields.h"
#include "toolkit/text.h"

namespace xiti::fuzz {

// Ends the run with a message; libFuzzer keeps the input that led here.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// A desktop whose dialog answers one queued path (or cancels), with a clock
// that stands still and a record of what it was asked to open.
class FuzzDesktop final : public Desktop {
 public:
  std::optional<Text> choice;
  std::vector<Text> opened;
  std::vector<Text> messages;

  std::optional<Text> ChooseFile(const Text&) override {
    std::optional<Text> c = std::move(choice);
    choice.reset();
    return c;
  }
  int ShowMessage(const Text& text, int, const Text&) override {
    messages.push_back(text);
    return 0;
  }
  void ShellOpen(const Text& path) override { opened.push_back(path); }
  Clock& GetClock() override { return clock_; }
  Text SpecialFolder(Folder) override { return Text(); }

 private:
  FixedClock clock_{12345};
};

// A folder of the process's own, made once, in memory when /dev/shm is there
// (targets that write files sync them, which costs nothing there). Ends
// without "/". The folder's name is plain ASCII, so it is its own GBK name.
inline const std::string& ScratchFolder() {
  // Never destroyed, so that the clean-up at exit can still name it.
  static const std::string* folder = [] {
    struct stat st {};
    const char* tmp = std::getenv("TMPDIR");
    std::string base =
        stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0
            ? "/dev/shm"
            : (tmp && *tmp ? tmp : "/tmp");
    std::string pattern = base + "/xiti-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("cannot make a scratch folder");
    const std::string* made = new std::string(pattern);
    // Removed when the fuzzer ends normally.
    std::atexit([] {
      const std::string& f = ScratchFolder();
      if (DIR* d = opendir(f.c_str())) {
        while (dirent* e = readdir(d)) {
          const std::string n = e->d_name;
          if (n != "." && n != "..") unlink((f + "/" + n).c_str());
        }
        closedir(d);
      }
      rmdir(f.c_str());
    });
    return made;
  }();
  return *folder;
}

// The names in the scratch folder.
inline std::vector<std::string> ScratchNames() {
  std::vector<std::string> names;
  if (DIR* d = opendir(ScratchFolder().c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

inline void ClearScratch() {
  for (const std::string& n : ScratchNames()) unlink((ScratchFolder() + "/" + n).c_str());
}

inline std::string ReadNative(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

inline void WriteNative(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot write a scratch file");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    Fail("cannot write a scratch file");
  }
  std::fclose(f);
}

// Reads fuzz input front to back.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool empty() const { return pos_ >= size_; }
  // Everything not read yet.
  std::string_view Rest() {
    std::string_view r(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return r;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A text has no zero byte: zero bytes of the input become blanks.
inline Text AsText(std::string_view bytes) {
  Text t(bytes);
  for (char& c : t) {
    if (c == '\0') c = ' ';
  }
  return t;
}

}  // namespace xiti::fuzz
