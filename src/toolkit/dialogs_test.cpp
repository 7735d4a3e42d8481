// SPDX-License-Identifier: Apache-2.0
#include "toolkit/dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;

class DialogsTest : public testing::TempFolderTest {
 protected:
  testing::FakeDesktop desktop_;
};

// With no choice queued the dialog counts as cancelled. A file named exactly like the prompt is
// written first, so the test would catch the prompt being read as a path: content must stay empty
// and LastOpenedPath must hold the prompt itself.
TEST_F(DialogsTest, CancelReadsNothingAndKeepsThePrompt) {
  const Text prompt = G("读入习题");
  WriteFile(Path("读入习题"), "a file named like the prompt");
  const ChosenText c = ChooseAndRead(desktop_, prompt);
  EXPECT_FALSE(c.chosen);
  EXPECT_EQ(c.content, "");
  EXPECT_EQ(LastOpenedPath(), prompt);
  EXPECT_EQ(desktop_.prompts(), std::vector<Text>{prompt});
}

// The file is made read-only with 0444, so the read only succeeds if the file is opened for
// reading alone. The expected current directory ends in a slash, because that is the form
// CurrentDirectory returns.
TEST_F(DialogsTest, ChoiceReadsReadOnlyFileAndMovesTheCurrentFolder) {
  mkdir(Path("class").c_str(), 0755);
  WriteFile(Path("class/bank.txt"), "q//a//b//c//d\r\n");
  chmod(Path("class/bank.txt").c_str(), 0444);
  const Text path = GbkPath("class/bank.txt");
  desktop_.QueueChoice(path);
  EXPECT_EQ(ChooseAndReadText(desktop_, "p"), "q//a//b//c//d\r\n");
  EXPECT_EQ(LastOpenedPath(), path);
  EXPECT_EQ(CurrentDirectory(), GbkPath("class/"));
}

// The queued choice is relative. Both the path given back and LastOpenedPath must be the absolute
// GbkPath form, so the path is resolved before the current directory moves to the file's folder.
TEST_F(DialogsTest, RelativeChoiceIsMadeAbsoluteBeforeTheFolderMoves) {
  mkdir(Path("sub").c_str(), 0755);
  WriteFile(Path("sub/sheet.txt"), "text");
  desktop_.QueueChoice(Text("sub/sheet.txt"));
  const ChosenText c = ChooseAndRead(desktop_, "p");
  EXPECT_EQ(c.content, "text");
  EXPECT_EQ(c.path, GbkPath("sub/sheet.txt"));
  EXPECT_EQ(LastOpenedPath(), GbkPath("sub/sheet.txt"));
}

// Labels are turned from GBK to UTF-8 before the comparison, so the expected labels can be written
// as UTF-8 literals. Patterns are ASCII and are compared as they are. A prompt of no known
// operation gets only the two outer filters.
TEST(FileDialogFiltersTest, TextFilesFirstThenWhatTheOperationReadsThenAllFiles) {
  struct Case {
    const char* prompt;
    std::vector<std::pair<std::string, std::string>> filters;  // label, patterns
  };
  const std::pair<std::string, std::string> text = {"文本文件(*.txt)", "*.txt"};
  const std::pair<std::string, std::string> all = {"所有文件(*.*)", "*.*"};
  const Case cases[] = {
      {"生成,核对习题答案使用.取消为默认题库.",
       {text, {"题库(*.txt *.csv *.gift *.aiken)", "*.txt;*.csv;*.gift;*.aiken"}, all}},
      {"读入习题", {text, {"答案(*.csv)", "*.csv"}, all}},
      {"需删除文中重复文本文件", {text, all}},
      {"需取出文中重复文本文件", {text, all}},
      {"别的", {text, all}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    std::vector<std::pair<std::string, std::string>> got;
    for (const FileFilter& f : FileDialogFilters(G(c.prompt))) {
      got.emplace_back(GbkToUtf8(f.label), f.patterns);
    }
    EXPECT_EQ(got, c.filters);
  }
}

// The first call passes no title and gets the default one; the second call keeps its title "t".
// Each style reaches the desktop unchanged.
TEST_F(DialogsTest, MessageTitleDefaults) {
  ShowMessage(desktop_, "x", kStyleTaskModalInfo);
  ShowMessage(desktop_, "y", kStyleSystemModalInfo, "t");
  const auto m = desktop_.messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].title, G("信息："));
  EXPECT_EQ(m[0].style, 64);
  EXPECT_EQ(m[1].title, "t");
  EXPECT_EQ(m[1].style, 4160);
}

}  // namespace
}  // namespace xiti
