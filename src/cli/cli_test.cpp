// SPDX-License-Identifier: Apache-2.0
// The program as a user runs it from a terminal.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "cli/command_test_runner.h"
#include "cli/commands.h"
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

TEST_F(CommandLine, HelpListsExactlyTheCommandsOfTheTable) {
  const xiti::testing::CommandRun help = RunXiti("--help");
  std::set<std::string> listed;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  xiti ", 0) == 0 && line.size() > 7 && line[7] != '[' && line[7] != ' ') {
      listed.insert(line.substr(7, line.find(' ', 7) - 7));
    }
  }
  std::set<std::string> table;
  for (const xiti::cli::Command& c : xiti::cli::CommandTable()) {
    EXPECT_TRUE(table.insert(std::string(c.name)).second) << "listed twice: " << c.name;
    EXPECT_EQ(xiti::cli::FindCommand(c.name), &c);
  }
  EXPECT_EQ(listed, table);
}

TEST_F(CommandLine, OptionsAreKnownWithoutGuessing) {
  // A command's own option before the command's name is not known yet.
  EXPECT_EQ(RunXiti("--out x generate").status, 2);
  // Global settings go before or after the command.
  EXPECT_EQ(RunXiti("--labels A:,B: sample").status, 0);
  EXPECT_EQ(RunXiti("sample --labels A:,B:").status, 0);
  EXPECT_EQ(RunXiti("sample --out x").status, 2) << "another command's option";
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
