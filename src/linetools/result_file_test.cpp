// SPDX-License-Identifier: Apache-2.0
#include "linetools/result_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <optional>
#include <string>

#include "test_support.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

using ResultFileTest = testing::TempFolderTest;

// First a name is taken with the folder empty, then a file and a symbolic link are planted at the
// predicted next names.
TEST_F(ResultFileTest, TakesTheNextFreeTemporaryName) {
  FixedClock clock(0x5000);
  const Text folder = testing::G(folder_ + "/");
  {
    ResultFile file(clock, folder);
    // Nothing is made before the first write.
    EXPECT_FALSE(file.created());
    ASSERT_TRUE(file.Append("ab"));
    ASSERT_TRUE(file.Append("\r\n"));
    ASSERT_TRUE(file.Finish());
    EXPECT_EQ(file.name().substr(0, folder.size()), folder);
    EXPECT_EQ(file.name().substr(file.name().size() - 8), ".tmp.txt");
    EXPECT_EQ(ReadFile(testing::U(file.name())), "ab\r\n");
  }
  // A file and a link sitting at the first names are passed over, untouched.
  WriteFile(Path("victim"), "keep");
  // The first name the next ResultFile with this clock will try.
  const Text first = Concat(testing::NextTempFileName(clock, folder), ".txt");
  WriteFile(testing::U(first), "old");
  ResultFile second(clock, folder);
  ASSERT_TRUE(second.Append("new"));
  ASSERT_TRUE(second.Finish());
  EXPECT_NE(second.name(), first);
  EXPECT_EQ(ReadFile(testing::U(first)), "old");
  EXPECT_EQ(ReadFile(testing::U(second.name())), "new");

  const Text linked = Concat(testing::NextTempFileName(clock, folder), ".txt");
  // A link to victim; victim still reading "keep" shows the link was neither followed nor
  // replaced.
  ASSERT_EQ(symlink(Path("victim").c_str(), testing::U(linked).c_str()), 0);
  ResultFile third(clock, folder);
  ASSERT_TRUE(third.Append("new"));
  ASSERT_TRUE(third.Finish());
  EXPECT_NE(third.name(), linked);
  EXPECT_EQ(ReadFile(Path("victim")), "keep");
}

// A taken fixed name makes Append and Finish fail and leaves the file as it was; Create then
// Finish with no bytes makes an empty file, here under a non-ASCII name.
TEST_F(ResultFileTest, FixedNameMustBeNew) {
  WriteFile(Path("taken.txt"), "old");
  ResultFile taken(GbkPath("taken.txt"));
  EXPECT_FALSE(taken.Append("new"));
  EXPECT_FALSE(taken.Finish());
  EXPECT_EQ(ReadFile(Path("taken.txt")), "old");

  ResultFile empty(testing::G(Path("结果.txt")));
  ASSERT_TRUE(empty.Create());
  ASSERT_TRUE(empty.Finish());
  EXPECT_TRUE(Exists(Path("结果.txt")));
  EXPECT_EQ(ReadFile(Path("结果.txt")), "");
}

TEST_F(ResultFileTest, LargeResultsArriveWhole) {
  std::string expected;
  {
    ResultFile file(GbkPath("big.txt"));
    const std::string line(1000, 'l');
    // 3 MiB exceeds the 1 MiB buffer, so after a flush it is written straight out; the 3 MB of
    // lines before it fill the buffer about three times.
    const std::string huge(3 << 20, 'h');  // larger than the buffer
    for (int i = 0; i < 3000; ++i) {
      ASSERT_TRUE(file.Append(line));
      expected += line;
    }
    ASSERT_TRUE(file.Append(huge));
    expected += huge;
    ASSERT_TRUE(file.Append("end"));
    expected += "end";
    ASSERT_TRUE(file.Finish());
  }
  EXPECT_EQ(ReadFile(Path("big.txt")), expected);
}

TEST_F(ResultFileTest, UnfinishedOrFailedResultsLeaveNothing) {
  {
    ResultFile file(GbkPath("dropped.txt"));
    // Larger than the buffer, so bytes reach the file before Finish, yet nothing appears in the
    // folder.
    ASSERT_TRUE(file.Append(std::string(3 << 20, 'x')));
    // Written, but not complete: nothing under the result's name yet.
    EXPECT_FALSE(Exists(Path("dropped.txt")));
    EXPECT_EQ(ListFolder(), std::vector<std::string>{});
  }  // never finished
  EXPECT_FALSE(Exists(Path("dropped.txt")));

  FixedClock clock(1);
  // The folder does not exist, so the first write fails and no name is ever set.
  ResultFile nowhere(clock, GbkPath("missing-folder"));
  EXPECT_FALSE(nowhere.Append("x"));
  EXPECT_FALSE(nowhere.Finish());
  EXPECT_TRUE(nowhere.name().empty());

  EXPECT_EQ(ListFolder(), std::vector<std::string>{});
}

TEST_F(ResultFileTest, AWriteThatFailsRemovesThePartialFile) {
  // A file size limit makes the system refuse writes past 1 MB, as a full
  // disk would.
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool appended = true;
  bool finished = true;
  {
    ResultFile file(GbkPath("full.txt"));
    // Stops at the first failing Append; a refused write may only show up when Finish flushes the
    // buffer, so the check below accepts a failure from either.
    for (int i = 0; i < 4 && appended; ++i) appended = file.Append(std::string(1 << 20, 'f'));
    finished = file.Finish();
  }
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(appended && finished);
  EXPECT_FALSE(Exists(Path("full.txt")));
}

}  // namespace
}  // namespace xiti
