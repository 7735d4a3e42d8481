// SPDX-License-Identifier: Apache-2.0
// remove-dups and extract-dups as a user runs them from a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_test_runner.h"
#include "test_support.h"

namespace {

using RunResult = xiti::testing::CommandRun;  // stdout and stderr together in out

class DuplicateCommandsTest : public xiti::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // TMPDIR points here, so results without -o land in tmp/.
    ASSERT_EQ(mkdir(Path("tmp").c_str(), 0755), 0);
  }

  // Runs the program in the test folder, with its temp folder in tmp/.
  RunResult Run(const std::vector<std::string>& args) {
    return xiti::testing::RunXitiWith(args, xiti::testing::ProgramOptions()
                                                .In(folder_)
                                                .Set("TMPDIR", Path("tmp"))
                                                .Errors(xiti::testing::ErrorOutput::kIntoOutput));
  }
  // The same with literal arguments written as words.
  RunResult Xiti(const std::string& args) { return Run(xiti::testing::Words(args)); }
};

TEST_F(DuplicateCommandsTest, PrintsTheCountsAndTheResultFile) {
  // Five lines, b a b c a. remove-dups keeps one of each, sorted (a b c: 3). extract-dups keeps
  // every copy of each repeated line (a a b b: 4).
  WriteFile(Path("in.txt"), "b\r\na\r\nb\r\nc\r\na\r\n");
  // A fixed --clock makes the temp file name predictable.
  const RunResult removed = Xiti("--clock 4096 remove-dups in.txt");
  EXPECT_EQ(removed.status, 0) << removed.out;
  EXPECT_EQ(removed.out, "总数:5\n结果数:3\n" + Path("tmp/1000.tmp.txt") + "\n");
  EXPECT_EQ(ReadFile(Path("tmp/1000.tmp.txt")), "a\r\nb\r\nc\r\n");

  // The first name is taken now: the next one is used.
  const RunResult extracted = Run({"--clock", "4096", "extract-dups", Path("in.txt")});
  EXPECT_EQ(extracted.status, 0) << extracted.out;
  EXPECT_EQ(extracted.out, "总数:5\n结果数:4\n" + Path("tmp/1001.tmp.txt") + "\n");
  EXPECT_EQ(ReadFile(Path("tmp/1001.tmp.txt")), "a\r\na\r\nb\r\nb\r\n");
  EXPECT_EQ(ReadFile(Path("tmp/1000.tmp.txt")), "a\r\nb\r\nc\r\n");
  // Neither tool changes its input.
  EXPECT_EQ(ReadFile(Path("in.txt")), "b\r\na\r\nb\r\nc\r\na\r\n");

  WriteFile(Path("unique.txt"), "x\r\ny\r\n");
  const RunResult none = Xiti("extract-dups unique.txt");
  EXPECT_EQ(none.status, 0);
  // When nothing is repeated, a not-found line takes the place of a result path, and no path is
  // printed.
  EXPECT_EQ(none.out, "总数:2\n结果数:0\n未发现重复\n");
}

TEST_F(DuplicateCommandsTest, WritesToANewOutputFileOnly) {
  WriteFile(Path("in.txt"), "q\r\nq\r\np\r\n");
  const RunResult written = Xiti("extract-dups -o out.txt in.txt");
  EXPECT_EQ(written.status, 0) << written.out;
  // With -o, no result path is printed; only the status lines are.
  EXPECT_EQ(written.out, "总数:3\n结果数:2\n");
  EXPECT_EQ(ReadFile(Path("out.txt")), "q\r\nq\r\n");

  const RunResult refused = Xiti("remove-dups -o out.txt in.txt");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("already exists"), std::string::npos) << refused.out;
  EXPECT_EQ(ReadFile(Path("out.txt")), "q\r\nq\r\n");

  WriteFile(Path("single.txt"), "only\r\n");
  // Under -o, a run that finds nothing still makes the file, left empty.
  const RunResult empty = Xiti("extract-dups -o empty.txt single.txt");
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(Exists(Path("empty.txt")));
  EXPECT_EQ(ReadFile(Path("empty.txt")), "");
}

// Linux and old Mac files have lines too; results are written with CR LF.
TEST_F(DuplicateCommandsTest, LfAndCrLineEndsSplitLines) {
  WriteFile(Path("unix.txt"), "b\na\nb\n");
  const RunResult r = Xiti("remove-dups -o out.txt unix.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("总数:3\n结果数:2\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(Path("out.txt")), "a\r\nb\r\n");

  // A lone CR, a CR LF and a last line without an end give three lines: b, a, b.
  WriteFile(Path("mac.txt"), "b\ra\r\nb");
  const RunResult x = Xiti("extract-dups -o dups.txt mac.txt");
  EXPECT_EQ(x.status, 0);
  EXPECT_EQ(ReadFile(Path("dups.txt")), "b\r\nb\r\n");
}

TEST_F(DuplicateCommandsTest, BadInputGetsAClearMessage) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  // A named pipe has no length to read; it is refused like /dev/null.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  const struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"remove-dups missing.txt", 1, "cannot read 'missing.txt'"},
      {"extract-dups folder", 1, "is a folder"},
      {"remove-dups pipe", 1, "'pipe' is a named pipe or device, not a text file"},
      {"extract-dups /dev/null", 1, "is a named pipe or device"},
      {"remove-dups", 2, "exactly one FILE"},
      {"remove-dups a.txt b.txt", 2, "exactly one FILE"},
      {"extract-dups -o", 2, "needs a value"},
  };
  for (const auto& c : cases) {
    const RunResult r = Xiti(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
  }
  // No failed case left a file beside the input folder, the pipe and tmp.
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"folder", "pipe", "tmp"}));
}

}  // namespace
