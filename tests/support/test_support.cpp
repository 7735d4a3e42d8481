// SPDX-License-Identifier: Apache-2.0
#include "test_support.h"

#include <dirent.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti::testing {

void TempFolderTest::SetUp() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) old_cwd_ = cwd;
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xiti-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  // Sheet records of this test go beside its folder, never into the user's
  // data folder; programs the test starts inherit it.
  data_folder_ = folder_ + ".data";
  setenv("XITI_DATA_DIR", data_folder_.c_str(), 1);
}

void TempFolderTest::TearDown() {
  if (!old_cwd_.empty()) (void)chdir(old_cwd_.c_str());
  std::error_code ec;
  // Make read-only leftovers removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink(ec)) chmod(it->path().c_str(), 0777);
  }
  std::filesystem::remove_all(folder_, ec);
  std::filesystem::remove_all(data_folder_, ec);
  unsetenv("XITI_DATA_DIR");
}

Text TempFolderTest::GbkPath(const std::string& utf8_name) const {
  return Utf8ToGbk(folder_ + "/" + utf8_name);
}

void TempFolderTest::WriteFile(const std::string& native_path, std::string_view bytes) const {
  std::ofstream out(native_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << native_path;
}

std::string TempFolderTest::ReadFile(const std::string& native_path) const {
  std::ifstream in(native_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempFolderTest::Exists(const std::string& native_path) const {
  struct stat st {};
  return lstat(native_path.c_str(), &st) == 0;
}

std::vector<std::string> TempFolderTest::ListFolder() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string MemoryFields::Utf8(std::string_view name) { return GbkToUtf8(GetFieldText(name)); }

void MemoryFields::SetUtf8(std::string_view name, std::string_view utf8) {
  SetFieldText(name, Utf8ToGbk(utf8));
}

void FakeDesktop::QueueChoice(std::optional<Text> path) {
  std::lock_guard<std::mutex> lock(mu_);
  choices_.push_back(std::move(path));
}

void FakeDesktop::SetSpecialFolder(Folder folder, Text path) {
  std::lock_guard<std::mutex> lock(mu_);
  folders_[folder] = std::move(path);
}

std::optional<Text> FakeDesktop::ChooseFile(const Text& prompt) {
  std::lock_guard<std::mutex> lock(mu_);
  prompts_.push_back(prompt);
  if (choices_.empty()) return std::nullopt;
  auto c = choices_.front();
  choices_.pop_front();
  return c;
}

int FakeDesktop::ShowMessage(const Text& text, int style, const Text& title) {
  std::lock_guard<std::mutex> lock(mu_);
  messages_.push_back({text, style, title});
  return 0;
}

void FakeDesktop::ShellOpen(const Text& path) {
  std::lock_guard<std::mutex> lock(mu_);
  opened_.push_back(path);
}

Text FakeDesktop::SpecialFolder(Folder folder) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = folders_.find(folder);
  return it == folders_.end() ? Desktop::SpecialFolder(folder) : it->second;
}

std::vector<Text> FakeDesktop::prompts() {
  std::lock_guard<std::mutex> lock(mu_);
  return prompts_;
}

std::vector<FakeDesktop::Message> FakeDesktop::messages() {
  std::lock_guard<std::mutex> lock(mu_);
  return messages_;
}

std::vector<Text> FakeDesktop::opened() {
  std::lock_guard<std::mutex> lock(mu_);
  return opened_;
}

Text NextTempFileName(Clock& clock, const Text& folder) {
  const Text probe = TempFileName(clock, folder);
  const std::string hex = probe.substr(folder.size(), probe.size() - folder.size() - 4);
  char next[16];
  snprintf(next, sizeof next, "%x", static_cast<unsigned>(std::stoul(hex, nullptr, 16) + 1));
  return Concat(folder, next, ".tmp");
}

Text G(std::string_view utf8) { return Utf8ToGbk(utf8); }
std::string U(std::string_view gbk) { return GbkToUtf8(gbk); }

std::string Utf16(std::string_view utf8, bool little_endian) {
  iconv_t cd = iconv_open(little_endian ? "UTF-16LE" : "UTF-16BE", "UTF-8");
  std::string in(utf8), out(utf8.size() * 4 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t left = in.size(), room = out.size();
  iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

std::string RunChromium(const std::string& profile, const std::vector<std::string>& arguments) {
  std::string command =
      "chromium --headless --no-sandbox --disable-gpu --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync "
      "--host-resolver-rules='MAP * ~NOTFOUND' --user-data-dir='" +
      profile + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return out;
}

}  // namespace xiti::testing
