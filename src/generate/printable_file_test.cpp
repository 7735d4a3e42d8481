// SPDX-License-Identifier: Apache-2.0
#include "generate/printable_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "generate/sheets.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

// Run builds a one-sheet, one-question run with the given tag; Write puts it into the fixture's
// folder with four labels; Printed reads back the file written there.
class PrintableFileTest : public testing::TempFolderTest {
 protected:
  RunRecord Run(const std::string& tag) const {
    RunRecord run{tag, 1, {}};
    SheetRecord sheet{1, SheetFileName(1), {}};
    sheet.questions.push_back({1, 1, "一加一等于几?"_gbk, {"2", "3", "4", "5"}});
    run.sheets.push_back(std::move(sheet));
    return run;
  }
  PrintableFileOutcome Write(const std::string& tag) const {
    return WritePrintableSheetsIn(GbkPath(""), Run(tag), {"A:", "B:", "C:", "D:"});
  }
  std::string Printed() const { return ReadFile(Path("可打印的习题.html")); }
};

TEST_F(PrintableFileTest, WritesANewFileAndReplacesOnlyItsOwn) {
  const PrintableFileOutcome first = Write("K7Q2M");
  EXPECT_EQ(first.status, PrintableFileStatus::kWritten);
  EXPECT_EQ(first.path, GbkPath("可打印的习题.html"));
  // The file holds exactly the bytes PrintableSheets returns and begins with the mark that
  // identifies it.
  EXPECT_EQ(Printed(), PrintableSheets(Run("K7Q2M"), {"A:", "B:", "C:", "D:"}));
  EXPECT_TRUE(IsOurPrintableSheets(Printed()));
  EXPECT_NE(Printed().find(SheetCode("K7Q2M", 1)), std::string::npos);

  // A later run replaces its own earlier file...
  EXPECT_EQ(Write("P3R8T").status, PrintableFileStatus::kWritten);
  // The second write replaced the first, since the file now carries the code of the new tag.
  EXPECT_NE(Printed().find(SheetCode("P3R8T", 1)), std::string::npos);

  // ...but never the teacher's own page of that name.
  const std::string foreign = "<!DOCTYPE html>\n<p>我的讲义</p>\n";
  // This page lacks kSheetsMark, so the next write must report kForeign and leave its bytes as
  // they are.
  WriteFile(Path("可打印的习题.html"), foreign);
  EXPECT_EQ(Write("K7Q2M").status, PrintableFileStatus::kForeign);
  EXPECT_EQ(Printed(), foreign);
  // Only the one name is in the folder, so the refused write left no other file beside it.
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"可打印的习题.html"});
}

#ifndef _WIN32
TEST_F(PrintableFileTest, NeverWritesThroughALinkOrOverAFolder) {
  // A link to an earlier page of ours: the link and its target stay.
  std::filesystem::create_directory(Path("elsewhere"));
  ASSERT_EQ(Write("K7Q2M").status, PrintableFileStatus::kWritten);
  Rename(Path("可打印的习题.html"), Path("elsewhere/page.html"));
  const std::string target = ReadFile(Path("elsewhere/page.html"));
  // The name is now a link to a page of ours. The state is read without following the link, so the
  // write reports kNotRegular even though the target would pass IsOurPrintableSheets.
  std::filesystem::create_symlink(Path("elsewhere/page.html"), Path("可打印的习题.html"));
  EXPECT_EQ(Write("P3R8T").status, PrintableFileStatus::kNotRegular);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("可打印的习题.html")));
  EXPECT_EQ(ReadFile(Path("elsewhere/page.html")), target);

  Remove(Path("可打印的习题.html"));
  // A folder at the name is refused in the same way and stays a folder.
  std::filesystem::create_directory(Path("可打印的习题.html"));
  EXPECT_EQ(Write("P3R8T").status, PrintableFileStatus::kNotRegular);
  EXPECT_TRUE(std::filesystem::is_directory(Path("可打印的习题.html")));
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"elsewhere", "可打印的习题.html"}));
}
#endif

}  // namespace
}  // namespace xiti
