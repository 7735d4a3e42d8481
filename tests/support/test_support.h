// SPDX-License-Identifier: Apache-2.0
// Shared test helpers: a fresh temporary folder per test, an in-memory set of
// fields, and a scripted desktop that records what the core asked of it.
//
// MemoryFields and FakeDesktop lock a mutex around every call, so background
// tasks under test may use them from any thread.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/memory_fields.h"
#include "toolkit/mutex.h"
#include "toolkit/text.h"

namespace xiti::testing {

// Sets (value) or removes (nullptr) a variable of this process's
// environment, which the programs it starts inherit.
void SetVariable(const char* name, const char* value);

// Gives each test a new empty folder (UTF-8 path, ending without "/") and
// makes it the current directory for the test; removes it afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Native path of a file in the folder.
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // GBK path of a file in the folder; the name is given in UTF-8.
  Text GbkPath(const std::string& utf8_name) const;

  // Whole-file helpers on native paths.
  void WriteFile(const std::string& native_path, std::string_view bytes) const;
  std::string ReadFile(const std::string& native_path) const;
  bool Exists(const std::string& native_path) const;
  // Removes or renames a file (UTF-8 paths, also where the system's own
  // narrow names are not UTF-8).
  void Remove(const std::string& native_path) const;
  void Rename(const std::string& from, const std::string& to) const;
  // Names in the folder (UTF-8), sorted.
  std::vector<std::string> ListFolder() const;

  std::string folder_;
  // The data folder (XITI_DATA_DIR) of the test, beside folder_.
  std::string data_folder_;

 private:
  std::string old_cwd_;
};

// Fields held in memory, starting with the window's initial texts, with
// UTF-8 shorthands for tests.
class MemoryFields : public InMemoryFields {
 public:
  // The field's text as UTF-8, and setting it from UTF-8.
  std::string Utf8(std::string_view name);
  void SetUtf8(std::string_view name, std::string_view utf8);
};

// A desktop whose dialogs answer from a script.
class FakeDesktop : public Desktop {
 public:
  struct Message {
    Text text;
    int style;
    Text title;
  };

  explicit FakeDesktop(uint32_t clock_ms = 0) : clock_(clock_ms) {}

  // The next ChooseFile answers path (GBK); nullopt answers "cancelled".
  // Without a queued answer the dialog is cancelled.
  void QueueChoice(std::optional<Text> path);
  void SetSpecialFolder(Folder folder, Text path);

  std::optional<Text> ChooseFile(const Text& prompt) override;
  int ShowMessage(const Text& text, int style, const Text& title) override;
  void ShellOpen(const Text& path) override;
  Clock& GetClock() override { return clock_; }
  Text SpecialFolder(Folder folder) override;

  std::vector<Text> prompts();
  std::vector<Message> messages();
  std::vector<Text> opened();
  FixedClock& clock() { return clock_; }

 private:
  Mutex mu_;
  FixedClock clock_;
  std::deque<std::optional<Text>> choices_ XITI_GUARDED_BY(mu_);
  std::vector<Text> prompts_ XITI_GUARDED_BY(mu_);
  std::vector<Message> messages_ XITI_GUARDED_BY(mu_);
  std::vector<Text> opened_ XITI_GUARDED_BY(mu_);
  std::map<Folder, Text> folders_ XITI_GUARDED_BY(mu_);
};

// The name the next TempFileName call in folder will give (the call counter
// moves on by one per call, so this probes once and counts one further).
Text NextTempFileName(Clock& clock, const Text& folder);

#ifndef _WIN32
// Runs Chromium headless on a local file, with no network and a fresh
// profile (the folder given); gives what it wrote on its standard output and
// fails the test when it does not exit 0. Linux only.
std::string RunChromium(const std::string& profile, const std::vector<std::string>& arguments);
#endif

// The file:// address of an absolute path, each byte other than letters,
// digits and "/-._~" written as %XX (blanks and Chinese characters too).
std::string FileUrl(const std::string& path);

// UTF-8 <-> GBK shorthands for test tables.
Text G(std::string_view utf8);
std::string U(std::string_view gbk);
// UTF-8 as UTF-16 bytes (no byte-order mark).
std::string Utf16(std::string_view utf8, bool little_endian);

}  // namespace xiti::testing
