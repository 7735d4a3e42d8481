// SPDX-License-Identifier: Apache-2.0
#include "feedback/start_folder.h"

#include <gtest/gtest.h>

#include <set>

namespace xiti {
namespace {

// Each row checks one rule. "/tmp2/prog" shows that a shared prefix needs a separator after it.
// "/TMP/prog" shows that kExact keeps case. The mixed "/" and "\" row shows that separators match
// each other. "C:\Temporary\x" shows that "C:\Temp" must end at a separator. The last two rows
// show that "/" holds everything and an empty folder holds nothing.
TEST(StartFolderTest, LiesUnder) {
  struct Case {
    const char* path;
    const char* folder;
    PathCase path_case;
    bool under;
  };
  const Case cases[] = {
      {"/tmp/x/prog", "/tmp", PathCase::kExact, true},
      {"/tmp", "/tmp/", PathCase::kExact, true},
      {"/tmp2/prog", "/tmp", PathCase::kExact, false},
      {"/TMP/prog", "/tmp", PathCase::kExact, false},
      {"C:\\Users\\t\\AppData\\Local\\Temp\\Rar$EX01", "c:\\users\\t\\appdata\\local\\temp\\",
       PathCase::kIgnoreAsciiCase, true},
      {"C:/Users/t/AppData/Local/Temp/x", "C:\\Users\\t\\AppData\\Local\\Temp",
       PathCase::kIgnoreAsciiCase, true},
      {"C:\\Temporary\\x", "C:\\Temp", PathCase::kIgnoreAsciiCase, false},
      {"D:\\学生\\习题", "D:\\学生", PathCase::kIgnoreAsciiCase, true},
      {"/home/t", "/", PathCase::kExact, true},
      {"/home/t", "", PathCase::kExact, false},
  };
  // The streamed path and folder name the failing row.
  for (const Case& c : cases) {
    EXPECT_EQ(LiesUnder(c.path, c.folder, c.path_case), c.under) << c.path << " in " << c.folder;
  }
}

// Rows give program, documents, home and temp in StartFolderCandidates order. "temp unknown" shows
// that an empty temp folder turns the temp test off, so "/tmp/zip/p" wins. "under temp, nothing
// else" shows the fall back to the program folder even under temp.
TEST(StartFolderTest, ChoosesTheFirstUsableCandidate) {
  struct Case {
    const char* name;
    StartFolderCandidates candidates;
    std::set<std::string> writable;
    std::string chosen;
  };
  const Case cases[] = {
      {"own folder", {"/p", "/d", "/h", "/tmp"}, {"/p", "/d", "/h"}, "/p"},
      {"own folder not writable", {"/p", "/d", "/h", "/tmp"}, {"/d", "/h"}, "/d"},
      {"own folder under temp", {"/tmp/zip/p", "/d", "/h", "/tmp"}, {"/tmp/zip/p", "/d"}, "/d"},
      {"temp unknown", {"/tmp/zip/p", "/d", "/h", ""}, {"/tmp/zip/p", "/d"}, "/tmp/zip/p"},
      {"no documents", {"/p", "", "/h", "/tmp"}, {"/h"}, "/h"},
      {"documents not writable", {"/p", "/d", "/h", "/tmp"}, {"/h"}, "/h"},
      {"nothing writable", {"/p", "/d", "/h", "/tmp"}, {}, "/p"},
      {"under temp, nothing else", {"/tmp/p", "/d", "/h", "/tmp"}, {"/tmp/p"}, "/tmp/p"},
  };
  for (const Case& c : cases) {
    // Any folder missing from the row's set counts as not writable.
    auto writable = [&](const std::string& f) { return c.writable.count(f) > 0; };
    EXPECT_EQ(ChooseStartFolder(c.candidates, writable, PathCase::kExact), c.chosen) << c.name;
  }
}

}  // namespace
}  // namespace xiti
