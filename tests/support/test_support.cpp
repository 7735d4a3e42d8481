// SPDX-License-Identifier: Apache-2.0
#include "test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifndef _WIN32
#include "child_process.h"
#endif
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti::testing {
namespace {

namespace fs = std::filesystem;

// Paths in the tests are UTF-8 on every system.
fs::path U8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// generic_u8string uses '/' as the separator, so the strings match the tests' "folder + '/' +
// name" joins.
std::string Utf8Of(const fs::path& path) {
  const std::u8string u8 = path.generic_u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  // _putenv_s treats an empty value as removing the variable, so null maps to removal here too.
  _putenv_s(name, value ? value : "");
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

void TempFolderTest::SetUp() {
  std::error_code ec;
  old_cwd_ = Utf8Of(fs::current_path(ec));
  const fs::path base = fs::temp_directory_path(ec);
  ASSERT_FALSE(ec) << ec.message();
  std::random_device seed;
  // Combines two 32-bit draws into one 64-bit seed, so each test picks a different run of names.
  std::mt19937_64 pick((static_cast<uint64_t>(seed()) << 32) ^ seed());
  for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "xiti-test-%012llx",
                  static_cast<unsigned long long>(pick() & 0xFFFFFFFFFFFFull));
    if (fs::create_directory(base / name, ec)) folder_ = Utf8Of(base / name);
  }
  ASSERT_FALSE(folder_.empty()) << "no temporary folder";
  // Makes relative paths land in the test's folder; TearDown returns to old_cwd_.
  fs::current_path(U8(folder_), ec);
  ASSERT_FALSE(ec) << ec.message();
  // Sheet records of this test go beside its folder, never into the user's
  // data folder; programs the test starts inherit it.
  data_folder_ = folder_ + ".data";
  SetVariable("XITI_DATA_DIR", data_folder_.c_str());
}

void TempFolderTest::TearDown() {
  std::error_code ec;
  if (!old_cwd_.empty()) fs::current_path(U8(old_cwd_), ec);
  // Make read-only leftovers removable first.
  for (auto it = fs::recursive_directory_iterator(U8(folder_), ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Gives full permissions to each entry that is not a symbolic link, so remove_all can delete
    // what a test made read-only. Link targets outside the folder are left untouched.
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::all, ec);
  }
  fs::remove_all(U8(folder_), ec);
  fs::remove_all(U8(data_folder_), ec);
  SetVariable("XITI_DATA_DIR", nullptr);
}

Text TempFolderTest::GbkPath(const std::string& utf8_name) const {
  return Utf8ToGbk(folder_ + "/" + utf8_name);
}

void TempFolderTest::WriteFile(const std::string& native_path, std::string_view bytes) const {
  std::ofstream out(U8(native_path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // ASSERT in a void helper ends only the helper, not the calling test.
  ASSERT_TRUE(out.good()) << native_path;
}

std::string TempFolderTest::ReadFile(const std::string& native_path) const {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(U8(native_path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempFolderTest::Exists(const std::string& native_path) const {
  std::error_code ec;
  // symlink_status makes a dangling symbolic link count as existing.
  return fs::exists(fs::symlink_status(U8(native_path), ec));
}

void TempFolderTest::Remove(const std::string& native_path) const {
  std::error_code ec;
  // Errors are ignored, so removing a missing file is no failure.
  fs::remove(U8(native_path), ec);
}

void TempFolderTest::Rename(const std::string& from, const std::string& to) const {
  std::error_code ec;
  fs::rename(U8(from), U8(to), ec);
  // A failure is reported with both names but does not end the test.
  EXPECT_FALSE(ec) << from << " -> " << to << ": " << ec.message();
}

std::vector<std::string> TempFolderTest::ListFolder() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(U8(folder_))) {
    names.push_back(Utf8Of(e.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string MemoryFields::Utf8(std::string_view name) { return GbkToUtf8(GetFieldText(name)); }

void MemoryFields::SetUtf8(std::string_view name, std::string_view utf8) {
  SetFieldText(name, Utf8ToGbk(utf8));
}

void FakeDesktop::QueueChoice(std::optional<Text> path) {
  // Every member takes mu_, so one FakeDesktop can be used from several threads.
  MutexLock lock(&mu_);
  choices_.push_back(std::move(path));
}

void FakeDesktop::SetSpecialFolder(Folder folder, Text path) {
  MutexLock lock(&mu_);
  folders_[folder] = std::move(path);
}

// Each prompt is recorded. Choices come back in the order queued, and an empty queue gives
// nullopt.
std::optional<Text> FakeDesktop::ChooseFile(const Text& prompt) {
  MutexLock lock(&mu_);
  prompts_.push_back(prompt);
  if (choices_.empty()) return std::nullopt;
  auto c = choices_.front();
  choices_.pop_front();
  return c;
}

// Only records the message and always returns 0.
int FakeDesktop::ShowMessage(const Text& text, int style, const Text& title) {
  MutexLock lock(&mu_);
  messages_.push_back({text, style, title});
  return 0;
}

void FakeDesktop::ShellOpen(const Text& path) {
  MutexLock lock(&mu_);
  opened_.push_back(path);
}

Text FakeDesktop::SpecialFolder(Folder folder) {
  MutexLock lock(&mu_);
  auto it = folders_.find(folder);
  // Folders not set through SetSpecialFolder fall back to Desktop's answer.
  return it == folders_.end() ? Desktop::SpecialFolder(folder) : it->second;
}

std::vector<Text> FakeDesktop::prompts() {
  MutexLock lock(&mu_);
  return prompts_;
}

std::vector<FakeDesktop::Message> FakeDesktop::messages() {
  MutexLock lock(&mu_);
  return messages_;
}

std::vector<Text> FakeDesktop::opened() {
  MutexLock lock(&mu_);
  return opened_;
}

Text NextTempFileName(Clock& clock, const Text& folder) {
  const Text probe = TempFileName(clock, folder);
  // Strips the folder and the 4-character ".tmp", then adds one to the hex number. For example,
  // folder "t/" and probe "t/1a.tmp" give 0x1a + 1, so the result is "t/1b.tmp".
  const std::string hex = probe.substr(folder.size(), probe.size() - folder.size() - 4);
  char next[16];
  snprintf(next, sizeof next, "%x", static_cast<unsigned>(std::stoul(hex, nullptr, 16) + 1));
  return Concat(folder, next, ".tmp");
}

std::string FileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const unsigned char b = static_cast<unsigned char>(c);
    const bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    // Letters, digits and "/-._~" pass through, and every other byte becomes %XX in upper-case
    // hex, so a blank is "%20". The c != 0 test is needed because strchr matches the terminator
    // for 0.
    if (plain || (c != 0 && std::strchr("/-._~", c))) {
      url.push_back(c);
    } else {
      url += {'%', kHex[b >> 4], kHex[b & 15]};
    }
  }
  return url;
}

Text G(std::string_view utf8) { return Utf8ToGbk(utf8); }
std::string U(std::string_view gbk) { return GbkToUtf8(gbk); }

std::string Utf16(std::string_view utf8, bool little_endian) {
  std::string out;
  auto unit = [&](uint32_t u) {
    const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
    out.push_back(little_endian ? low : high);
    out.push_back(little_endian ? high : low);
  };
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the count of continuation bytes. For "中" (E4 B8 AD), extra is 2 and c
    // starts as 0xE4 & 0x0F = 4; after the two steps it is 0x4E2D, written as 2D 4E in
    // little-endian order.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    // Stops at the end of the input, so a sequence cut short is never read past.
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    // A code point above 0xFFFF becomes a surrogate pair. For U+1F600, c - 0x10000 = 0xF600 gives
    // D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 | (c >> 10));
      unit(0xDC00 | (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

#ifndef _WIN32
// Runs a headless Chromium with the given profile folder plus the extra arguments, and returns its
// standard output. The resolver rule maps every host to not-found.
std::string RunChromium(const std::string& profile, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"chromium",
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--host-resolver-rules=MAP * ~NOTFOUND",
                                   "--user-data-dir=" + profile};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ProgramRun run = RunProgram(argv);
  // On a nonzero status, the failure message shows the whole argument list and Chromium's standard
  // error.
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(argv) << "\n" << run.err;
  return run.out;
}
#endif

}  // namespace xiti::testing
