// SPDX-License-Identifier: Apache-2.0
#include "cli/sheet_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "test_support.h"

namespace xiti::cli {
namespace {

TEST(SheetList, NaturalNameOrder) {
  // Each name sorts before the next.
  const std::vector<std::string> ordered = {
      "",
      "01.txt",  // the same value as 1, then byte order
      "1.txt",
      "2.txt",
      "10.txt",
      "a.txt",
      "打乱的习题[1].txt",
      "打乱的习题[2].txt",
      "打乱的习题[9].txt",
      "打乱的习题[10].txt",
      "打乱的习题[10]a.txt",
      "打乱的习题[100].txt",
      "王2班.txt",
      "王10班.txt",
  };
  // Each adjacent pair is checked both ways, so a pair that compared equal or reversed would fail.
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(NaturalNameLess(ordered[i], ordered[i + 1]))
        << ordered[i] << " < " << ordered[i + 1];
    EXPECT_FALSE(NaturalNameLess(ordered[i + 1], ordered[i])) << ordered[i + 1];
  }
  EXPECT_FALSE(NaturalNameLess("x1.txt", "x1.txt"));
  // Sorting the reversed list must give the original order back, which holds only if the order is
  // strict and consistent.
  std::vector<std::string> shuffled(ordered.rbegin(), ordered.rend());
  std::sort(shuffled.begin(), shuffled.end(), NaturalNameLess);
  EXPECT_EQ(shuffled, ordered);
}

class SheetListTest : public testing::TempFolderTest {};

TEST_F(SheetListTest, UnmarkedTxtFilesOnly) {
  for (const char* name :
       {"打乱的习题[10].txt", "打乱的习题[2].txt", "王.TXT", "已批阅打乱的习题[1].txt",
        ".hidden.txt", "notes.csv", "readme", "a.txt~", "x.txtx"}) {
    WriteFile(Path(name), "1:q()\r\n");
  }
  // A folder whose name ends in ".txt" is not listed, and the sheet inside it is not found from
  // its parent.
  ASSERT_EQ(mkdir(Path("sub.txt").c_str(), 0755), 0);
  WriteFile(Path("sub.txt/inside.txt"), "1:q()\r\n");
  // A link to a sheet is listed under its own name; a link to nothing is left out.
  ASSERT_EQ(symlink("打乱的习题[2].txt", Path("link.txt").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.txt", Path("dangling.txt").c_str()), 0);

  // Left out are the marked sheet, the hidden file, and names ending in ".csv", nothing, "~" or
  // "txtx"; "王.TXT" is kept, and "link.txt" comes first because ASCII sorts before the Chinese
  // names.
  EXPECT_EQ(UnmarkedSheetsIn(folder_), (std::vector<std::string>{"link.txt", "打乱的习题[2].txt",
                                                                 "打乱的习题[10].txt", "王.TXT"}));
  // A trailing slash on the folder still gives bare file names.
  EXPECT_EQ(UnmarkedSheetsIn(folder_ + "/sub.txt/"), std::vector<std::string>{"inside.txt"});
  EXPECT_EQ(UnmarkedSheetsIn(Path("missing")), std::nullopt);
}

}  // namespace
}  // namespace xiti::cli
