// SPDX-License-Identifier: Apache-2.0
#include "feedback/named_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;

class NamedFilesTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile(Path("可打印的习题.html"), "<!DOCTYPE html>\n");
    page_ = GbkPath("可打印的习题.html");
  }
  Text page_;
  testing::FakeDesktop desktop_;
};

TEST_F(NamedFilesTest, ALineNamesTheRegularFileOfItsFullPath) {
  std::filesystem::create_directory(Path("folder"));
  struct Case {
    Text line;
    bool names_page;
  };
  const Case cases[] = {
      {Concat("可打印的习题(双击此行打开):"_gbk, page_, "\r\n"), true},
      {Concat("可打印的习题(双击此行打开):"_gbk, page_), true},
      {page_, true},
      {Concat("a:b:"_gbk, page_, "\n"), true},
      // Not a full path, not the whole path, or not a regular file.
      {"已改名为:可打印的习题.html"_gbk, false},
      {"可打印的习题.html"_gbk, false},
      {Concat("可打印的习题(双击此行打开): "_gbk, page_), false},
#ifndef _WIN32
      // (Windows drops a blank at the end of a name: the same file there.)
      {Concat("可打印的习题(双击此行打开):"_gbk, page_, " "), false},
#endif
      {Concat("保存在文件夹:"_gbk, GbkPath("folder")), false},
      {Concat("已写入:"_gbk, GbkPath("没有的.html")), false},
      {"你的答案:2:A,"_gbk, false},
      {Text(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNamedOnLine(c.line), c.names_page ? std::optional<Text>(page_) : std::nullopt)
        << testing::U(c.line);
  }
}

#ifndef _WIN32
TEST_F(NamedFilesTest, ALinkIsNoRegularFile) {
  std::filesystem::create_symlink(Path("可打印的习题.html"), Path("link.html"));
  EXPECT_EQ(FileNamedOnLine(Concat("页面:"_gbk, GbkPath("link.html"))), std::nullopt);
}
#endif

TEST_F(NamedFilesTest, TheLineAtAPlaceOfTheAreaIsOpened) {
  const Text named = Concat("可打印的习题(双击此行打开):"_gbk, page_);
  const Text area =
      Concat("已生成2份习题,保存在文件夹:\r\n"_gbk, GbkPath(""), "\r\n", named, "\r\n");
  const size_t line_start = area.find(named);
  struct Case {
    size_t offset;
    bool opens;
  };
  const Case cases[] = {
      {0, false},                             // the count's line
      {line_start - 1, false},                // the folder's line end
      {line_start, true},                     // the named line's first byte
      {line_start + named.size() - 1, true},  // its last byte
      {line_start + named.size(), true},      // its CR
      {line_start + named.size() + 1, true},  // its LF
      {area.size(), true},                    // past the end: the last line
      {area.size() + 10, true},
  };
  for (const Case& c : cases) {
    testing::FakeDesktop desktop;
    EXPECT_EQ(OpenFileNamedAt(desktop, area, c.offset), c.opens) << c.offset;
    EXPECT_EQ(desktop.opened(), c.opens ? std::vector<Text>{page_} : std::vector<Text>{})
        << c.offset;
  }
  EXPECT_TRUE(OpenFileNamedOnLine(desktop_, named));
  EXPECT_FALSE(OpenFileNamedOnLine(desktop_, "可打印的习题.html"_gbk));
  EXPECT_EQ(desktop_.opened(), std::vector<Text>{page_});
}

}  // namespace
}  // namespace xiti
