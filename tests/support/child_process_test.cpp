// SPDX-License-Identifier: Apache-2.0
// Programs started from the tests get their arguments, folder and
// environment byte for byte, and their output and status come back.
#include "child_process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace xiti::testing {
namespace {

// The fixture runs each test in a fresh temporary folder, reached through Path.
class ChildProcessTest : public TempFolderTest {};

TEST_F(ChildProcessTest, ArgumentsReachTheProgramAsTheyAre) {
  // The list includes an empty argument, shell metacharacters and bytes that are not UTF-8. printf
  // reuses its format for every argument, so the output is each one between < and >.
  const std::vector<std::string> arguments = {
      "", "a b", "测试 目录", "it's", "\"x\"", "$HOME", "*", "a;b|c", "\\", "\xB2\xE2\xCA\xD4"};
  std::vector<std::string> argv = {"printf", "<%s>"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ProgramRun run = RunProgram(argv);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (const std::string& a : arguments) expected += "<" + a + ">";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
}

TEST_F(ChildProcessTest, RunsInAFolderWithBlanksAndChineseCharacters) {
  const std::string folder = Path("测试 目录 'x'");
  // pwd -P prints the physical path, so the expected value is canonical. That resolves any
  // symbolic link in the temporary folder's path.
  std::filesystem::create_directory(std::filesystem::u8path(folder));
  const ProgramRun run = RunProgram({"pwd", "-P"}, ProgramOptions().In(folder));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::u8string real = std::filesystem::canonical(std::filesystem::u8path(folder)).u8string();
  EXPECT_EQ(run.out, std::string(real.begin(), real.end()) + "\n");
}

TEST_F(ChildProcessTest, EnvironmentChangesReachOnlyTheChild) {
  // The variable is set here so the child would inherit it; the Remove must keep it out of the
  // child's environment.
  SetVariable("XITI_CHILD_GONE", "here");
  const ProgramRun run = RunProgram(
      {"env"}, ProgramOptions().Set("XITI_CHILD_SET", "a b 'c'").Remove("XITI_CHILD_GONE"));
  // Cleared at once, so later tests do not see it.
  SetVariable("XITI_CHILD_GONE", nullptr);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\nXITI_CHILD_SET=a b 'c'\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("XITI_CHILD_GONE"), std::string::npos) << run.out;
  // Set changes only the child's environment, never this process's.
  EXPECT_EQ(getenv("XITI_CHILD_SET"), nullptr);
}

TEST_F(ChildProcessTest, StatusAndBothOutputs) {
  // The script writes to both streams and exits with 3. Run apart, err gets "err"; merged, it
  // lands between "out" and "more".
  const std::vector<std::string> script = {"sh", "-c", "echo out; echo err >&2; echo more; exit 3"};
  const ProgramRun apart = RunProgram(script);
  EXPECT_EQ(apart.status, 3);
  EXPECT_EQ(apart.out, "out\nmore\n");
  EXPECT_EQ(apart.err, "err\n");
  const ProgramRun merged = RunProgram(script, ProgramOptions().Errors(ErrorOutput::kIntoOutput));
  EXPECT_EQ(merged.status, 3);
  EXPECT_EQ(merged.out, "out\nerr\nmore\n");
  EXPECT_EQ(merged.err, "");
}

TEST_F(ChildProcessTest, AddressSpaceLimitHoldsInTheChild) {
  const ProgramRun run =
      RunProgram({"sh", "-c", "ulimit -v"}, ProgramOptions().LimitAddressSpace(250000 * 1024));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "250000\n");
}

TEST_F(ChildProcessTest, AProgramThatCannotStartSaysWhy) {
  // Three ways to fail: a name absent from PATH, a path execve cannot run, and a folder chdir
  // cannot enter. Each must give status -1 and a message containing the expected text.
  const struct {
    std::vector<std::string> argv;
    ProgramOptions options;
    std::string said;
  } cases[] = {
      {{"xiti-no-such-program"}, {}, "xiti-no-such-program: not found in PATH"},
      {{Path("missing")}, {}, "execve for " + Path("missing")},
      {{"true"}, ProgramOptions().In(Path("no folder")), "chdir for "},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(c.argv, c.options);
    EXPECT_EQ(run.status, -1) << c.argv[0];
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

// The last two cases show that double quotes and '$' are ordinary characters.
TEST(Words, SplitAtBlanksSingleQuotesKeepOneWord) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  bank  --bank x.txt ", {"bank", "--bank", "x.txt"}},
      {"--labels '' sample", {"--labels", "", "sample"}},
      {"mark 'a b[1].txt' c", {"mark", "a b[1].txt", "c"}},
      {"--questions ' 5'x", {"--questions", " 5x"}},
      {"a\"b $c", {"a\"b", "$c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Words(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace xiti::testing
