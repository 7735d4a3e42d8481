// The program as a user runs it from a terminal.
#include <gtest/gtest.h>

#include <string>

#include "cli/command_test_runner.h"
#include "test_support.h"

namespace {

class CommandLine : public xiti::testing::TempFolderTest {
 protected:
  xiti::testing::CommandRun RunXiti(const std::string& args) {
    return xiti::testing::RunXitiWith(folder_, "", args, true);
  }
};

TEST_F(CommandLine, HelpAndVersion) {
  const xiti::testing::CommandRun help = RunXiti("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--separator"), std::string::npos);
  EXPECT_NE(help.out.find("--clock"), std::string::npos);
  const xiti::testing::CommandRun version = RunXiti("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "xiti 1.2\n");
}

TEST_F(CommandLine, BadUsageExitsTwoWithAMessage) {
  for (const char* args :
       {"no-such-command", "--no-such-option x", "--preset 4 --help-me", "--separator"}) {
    const xiti::testing::CommandRun r = RunXiti(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.out.find("xiti: "), std::string::npos) << args;
  }
}

}  // namespace
