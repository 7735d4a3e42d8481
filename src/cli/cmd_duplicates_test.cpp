// remove-dups and extract-dups as a user runs them from a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

struct RunResult {
  int status;
  std::string output;  // stdout and stderr together
};

class DuplicateCommandsTest : public xiti::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(mkdir(Path("tmp").c_str(), 0755), 0);
  }

  // Runs the program in the test folder, with its temp folder in tmp/.
  RunResult Xiti(const std::string& args) {
    const std::string command = "cd '" + folder_ + "' && TMPDIR='" + Path("tmp") + "' " +
                                XITI_BINARY + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }
};

TEST_F(DuplicateCommandsTest, PrintsTheCountsAndTheResultFile) {
  WriteFile(Path("in.txt"), "b\r\na\r\nb\r\nc\r\na\r\n");
  const RunResult removed = Xiti("--clock 4096 remove-dups in.txt");
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(removed.output, "总数:5\n结果数:3\n" + Path("tmp/1000.tmp.txt") + "\n");
  EXPECT_EQ(ReadFile(Path("tmp/1000.tmp.txt")), "a\r\nb\r\nc\r\n");

  // The first name is taken now: the next one is used.
  const RunResult extracted = Xiti("--clock 4096 extract-dups " + Path("in.txt"));
  EXPECT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(extracted.output, "总数:5\n结果数:4\n" + Path("tmp/1001.tmp.txt") + "\n");
  EXPECT_EQ(ReadFile(Path("tmp/1001.tmp.txt")), "a\r\na\r\nb\r\nb\r\n");
  EXPECT_EQ(ReadFile(Path("tmp/1000.tmp.txt")), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(ReadFile(Path("in.txt")), "b\r\na\r\nb\r\nc\r\na\r\n");

  WriteFile(Path("unique.txt"), "x\r\ny\r\n");
  const RunResult none = Xiti("extract-dups unique.txt");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.output, "总数:2\n结果数:0\n未发现重复\n");
}

TEST_F(DuplicateCommandsTest, WritesToANewOutputFileOnly) {
  WriteFile(Path("in.txt"), "q\r\nq\r\np\r\n");
  const RunResult written = Xiti("extract-dups -o out.txt in.txt");
  EXPECT_EQ(written.status, 0) << written.output;
  EXPECT_EQ(written.output, "总数:3\n结果数:2\n");
  EXPECT_EQ(ReadFile(Path("out.txt")), "q\r\nq\r\n");

  const RunResult refused = Xiti("remove-dups -o out.txt in.txt");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("already exists"), std::string::npos) << refused.output;
  EXPECT_EQ(ReadFile(Path("out.txt")), "q\r\nq\r\n");

  WriteFile(Path("single.txt"), "only\r\n");
  const RunResult empty = Xiti("extract-dups -o empty.txt single.txt");
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(Exists(Path("empty.txt")));
  EXPECT_EQ(ReadFile(Path("empty.txt")), "");
}

TEST_F(DuplicateCommandsTest, LfLineEndsMakeOneLineAndSayWhy) {
  WriteFile(Path("unix.txt"), "b\na\nb\n");
  const RunResult r = Xiti("remove-dups -o out.txt unix.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("总数:1\n结果数:1\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("counts as one line"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(Path("out.txt")), "b\na\nb\n\r\n");
}

TEST_F(DuplicateCommandsTest, BadInputGetsAClearMessage) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  const struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"remove-dups missing.txt", 1, "cannot read 'missing.txt'"},
      {"extract-dups folder", 1, "is a folder"},
      {"remove-dups", 2, "exactly one FILE"},
      {"remove-dups a.txt b.txt", 2, "exactly one FILE"},
      {"extract-dups -o", 2, "needs a value"},
  };
  for (const auto& c : cases) {
    const RunResult r = Xiti(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
  }
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"folder", "tmp"}));
}

}  // namespace
