// The program as a user runs it from a terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct RunResult {
  int status;
  std::string output;  // stdout and stderr together
};

RunResult RunXiti(const std::string& args) {
  const std::string command = std::string(XITI_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(CommandLine, HelpAndVersion) {
  const RunResult help = RunXiti("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--separator"), std::string::npos);
  EXPECT_NE(help.output.find("--clock"), std::string::npos);
  const RunResult version = RunXiti("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "xiti 1.2\n");
}

TEST(CommandLine, BadUsageExitsTwoWithAMessage) {
  for (const char* args : {"no-such-command", "--no-such-option x", "--preset 4 --help-me",
                           "--separator"}) {
    const RunResult r = RunXiti(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.output.find("xiti: "), std::string::npos) << args;
  }
}

}  // namespace
