// SPDX-License-Identifier: Apache-2.0
// The result file on Windows: nothing appears under the result's name until
// it is complete, an existing name is never replaced, and a failed result
// leaves no temporary behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linetools/result_file.h"
#include "test_support.h"
#include "toolkit/files.h"
#include "toolkit/random.h"

namespace xiti {
namespace {

class ResultFileWindowsTest : public testing::TempFolderTest {};

TEST_F(ResultFileWindowsTest, TakesItsNameOnlyWhenComplete) {
  {
    ResultFile file(GbkPath("结果.txt"));
    ASSERT_TRUE(file.Create());
    ASSERT_TRUE(file.Append(std::string(3u << 20, 'x')));  // past the buffer: on disk already
    EXPECT_FALSE(FileExists(GbkPath("结果.txt")));
    EXPECT_EQ(ListFolder().size(), 1u);  // the temporary, under another name
    ASSERT_TRUE(file.Finish());
  }
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"结果.txt"});
  EXPECT_EQ(ReadFile(Path("结果.txt")).size(), 3u << 20);

  // Given up before Finish: neither the name nor the temporary stays.
  {
    ResultFile file(GbkPath("abandoned.txt"));
    ASSERT_TRUE(file.Append("half"));
    ASSERT_TRUE(file.Create());
  }
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"结果.txt"});
}

TEST_F(ResultFileWindowsTest, NeverReplacesAFile) {
  WriteFile(Path("taken.txt"), "old");
  ResultFile taken(GbkPath("taken.txt"));
  EXPECT_FALSE(taken.Append("new"));
  EXPECT_FALSE(taken.Finish());

  // Taken while the result was written: the result goes, the file stays.
  ResultFile late(GbkPath("late.txt"));
  ASSERT_TRUE(late.Append("new"));
  ASSERT_TRUE(late.Create());
  WriteFile(Path("late.txt"), "first");
  EXPECT_FALSE(late.Finish());
  EXPECT_EQ(ReadFile(Path("taken.txt")), "old");
  EXPECT_EQ(ReadFile(Path("late.txt")), "first");
  EXPECT_EQ(ListFolder().size(), 2u);
}

TEST_F(ResultFileWindowsTest, TemporaryNamesPassOverTakenOnes) {
  FixedClock clock(0x7000);
  const Text folder = testing::G(folder_ + "/");
  const Text first = Concat(testing::NextTempFileName(clock, folder), ".txt");
  WriteFile(testing::U(first), "old");
  ResultFile file(clock, folder);
  ASSERT_TRUE(file.Append("new"));
  ASSERT_TRUE(file.Finish());
  EXPECT_NE(file.name(), first);
  EXPECT_EQ(ReadFile(testing::U(first)), "old");
  EXPECT_EQ(ReadFile(testing::U(file.name())), "new");
}

}  // namespace
}  // namespace xiti
