// SPDX-License-Identifier: Apache-2.0
// The program as a user runs it from a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "bank/bank_export.h"
#include "bank/bank_formats.h"
#include "cli/command_test_runner.h"
#include "cli/commands.h"
#include "test_support.h"

namespace {

class CommandLine : public xiti::testing::TempFolderTest {
 protected:
  xiti::testing::CommandRun RunXiti(const std::string& args) {
    return xiti::testing::RunXitiWith(xiti::testing::Words(args),
                                      xiti::testing::ProgramOptions().In(folder_).Errors(
                                          xiti::testing::ErrorOutput::kIntoOutput));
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

// The checkout's file at path (from its top), found from this test's folder
// so that a copy of the checkout and its build tests its own files.
std::string SourceFile(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path test = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::ifstream in(test.parent_path() / XITI_SOURCE_FROM_TEST / path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The bank formats are named from one table: the help, the messages, the
// manual page, the completion and the README name the same list.
TEST_F(CommandLine, FormatNamesComeFromOneTable) {
  const std::string read = xiti::BankFormatNames("|", "|");
  const std::string written = xiti::ExportFormatNames("|", "|");
  ASSERT_EQ(read, "line|aiken|gift|textbook|csv");  // the table as this test knows it
  const std::string help = RunXiti("--help").out;
  EXPECT_NE(help.find("convert FILE --to " + written + " "), std::string::npos) << help;
  EXPECT_NE(help.find("a bank (" + xiti::BankFormatNames(", ", " or ") + ";"), std::string::npos)
      << help;
  EXPECT_NE(RunXiti("convert x --to nothing").out.find(xiti::ExportFormatNames(", ", " or ")),
            std::string::npos);

  auto words = [](std::string names) {
    std::replace(names.begin(), names.end(), '|', ' ');
    return names;
  };
  const std::string completion = SourceFile("data/xiti.bash-completion");
  ASSERT_FALSE(completion.empty());
  EXPECT_NE(completion.find("--to) COMPREPLY=($(compgen -W '" + words(written) + "'"),
            std::string::npos);
  EXPECT_NE(completion.find("--from) COMPREPLY=($(compgen -W '" + words(read) + "'"),
            std::string::npos);

  // The manual page escapes each '-' and sets each name in bold.
  auto man = [](std::string text) {
    std::string out;
    for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  std::string bold_to;
  for (size_t start = 0, bar; start <= written.size(); start = bar + 1) {
    bar = std::min(written.find('|', start), written.size());
    const std::string name = man(written.substr(start, bar - start));
    bold_to += start == 0 ? "\\fB\\-\\-to " + name + "\\fR" : "|\\fB" + name + "\\fR";
  }
  std::string from_list = " \" (\" ";
  for (size_t start = 0, bar; start <= read.size(); start = bar + 1) {
    bar = std::min(read.find('|', start), read.size());
    from_list += (start == 0 ? "" : " \", \" ") + read.substr(start, bar - start);
  }
  const std::string page = SourceFile("doc/xiti.1.in");
  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find(bold_to + " ["), std::string::npos) << bold_to;
  EXPECT_NE(page.find(".BR \\-\\-from" + from_list + " )."), std::string::npos) << from_list;
  EXPECT_NE(page.find(".BR \\-\\-to \" " + man(written) + "\""), std::string::npos);

  EXPECT_NE(SourceFile("README.md").find("`xiti convert FILE --to " + written + " "),
            std::string::npos);
}

// The help names the data folder where this system keeps it.
TEST_F(CommandLine, HelpNamesTheDataFolderOfTheSystem) {
  const xiti::testing::CommandRun help = RunXiti("--help");
#ifdef _WIN32
  EXPECT_NE(help.out.find("%APPDATA%\\xiti"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find(".local/share"), std::string::npos);
#else
  EXPECT_NE(help.out.find("~/.local/share/xiti"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("APPDATA"), std::string::npos);
#endif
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

namespace xiti {
namespace {

// Files too large for the memory the program may use: every command that
// reads one whole says so and exits 1, never aborts, and leaves no file
// behind. The program runs under an address-space limit (RLIMIT_AS, as
// `ulimit -v 250000` sets it) with sparse files larger than it.
class OutOfMemory : public testing::TempFolderTest {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve address space of their own";
#endif
    TempFolderTest::SetUp();
  }
  testing::CommandRun Limited(const std::string& args) {
    return testing::RunXitiWith(
        testing::Words(args),
        testing::ProgramOptions().In(folder_).LimitAddressSpace(250000 * 1024));
  }
  void WriteSparse(const std::string& name, off_t bytes) {
    const int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, bytes), 0);
    close(fd);
  }
};

TEST_F(OutOfMemory, AFileTooLargeIsRefusedByName) {
  // 300 MB: more than the 250 MB the program may hold.
  for (const char* name : {"big.txt", "big2.txt"}) WriteSparse(name, 300L << 20);
  WriteFile(Path("small.txt"), testing::G("1+1=?//2//3//4//5\r\n"));
  // The limit leaves room for an ordinary run.
  const testing::CommandRun fine = Limited("bank --bank small.txt");
  ASSERT_EQ(fine.status, 0) << fine.err;

  const struct {
    std::string args;
    std::string said;  // in the message on stderr
  } cases[] = {
      {"bank --bank big.txt", "cannot read the bank 'big.txt': it is too large for the memory"},
      {"generate --bank big.txt", "cannot read the bank 'big.txt': it is too large for the memory"},
      {"mark --bank small.txt big.txt big2.txt",
       "big2.txt: it is too large for the memory this run may use; left unchanged"},
      {"convert big.txt --to csv -o out.csv", "cannot convert 'big.txt': it is too large"},
      {"remove-dups -o out.txt big.txt", "not enough memory"},
      {"extract-dups -o out.txt big.txt", "not enough memory"},
  };
  for (const auto& c : cases) {
    const testing::CommandRun r = Limited(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << c.args << "\n" << r.out << r.err;
  }
  // Nothing was written: the inputs as they were, no result, no temporary.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder_)) {
    names.insert(e.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"big.txt", "big2.txt", "small.txt"}));
  for (const char* name : {"big.txt", "big2.txt"}) {
    EXPECT_EQ(std::filesystem::file_size(Path(name)), 300u << 20);
  }
}

// Ctrl-C or a kill while a file is written: the program is stopped just
// before a complete file would take its name (a hook the test enables), and
// then interrupted. No file appears under a final name, no temporary file
// stays, and the inputs are as they were.
class Interrupted : public testing::TempFolderTest {
 protected:
  // Runs xiti with args in the folder, interrupts it with signal_number at
  // the hook, and gives how it ended (-1: it never reached the hook).
  int RunUntilHeldThenSignal(const std::string& args, int signal_number) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::vector<std::string> argv = testing::Words(args);
    argv.insert(argv.begin(), testing::XitiBinary());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const std::string hold_fd = std::to_string(fds[1]);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(folder_.c_str()) != 0) {
        _exit(120);
      }
      setenv("XITI_TEST_HOLD_FD", hold_fd.c_str(), 1);
      execv(pointers[0], pointers.data());
      _exit(121);
    }
    close(fds[1]);
    char held = 0;
    // One byte at the hook; nothing (the pipe closes) when the run ended first.
    const bool reached = read(fds[0], &held, 1) == 1;
    close(fds[0]);
    if (reached) kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    if (!reached) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
  }
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
};

TEST_F(Interrupted, NoPartialFileAndNoTemporaryIsLeft) {
  const std::string bank = testing::G("1+1=?//2//3//4//5\r\n2+2=?//4//5//6//7\r\n");
  const std::string sheet = testing::G("1:1+1=?(A)\r\nA:2  B:3  C:4  D:5  \r\n");
  const struct {
    std::string args;
    int signal_number;
  } cases[] = {
      {"mark --bank bank.txt --no-record sheet.txt", SIGINT},
      {"mark --bank bank.txt --no-record sheet.txt", SIGTERM},
      {"generate --bank bank.txt --no-record", SIGINT},
      {"generate --bank bank.txt --no-record", SIGTERM},
      {"convert bank.txt --to csv -o out.csv", SIGINT},
      {"remove-dups -o out.txt bank.txt", SIGTERM},
  };
  for (const auto& c : cases) {
    WriteFile(Path("bank.txt"), bank);
    WriteFile(Path("sheet.txt"), sheet);
    EXPECT_EQ(RunUntilHeldThenSignal(c.args, c.signal_number), c.signal_number) << c.args;
    EXPECT_EQ(Names(), (std::set<std::string>{"bank.txt", "sheet.txt"})) << c.args;
    EXPECT_EQ(ReadFile(Path("bank.txt")), bank) << c.args;
    EXPECT_EQ(ReadFile(Path("sheet.txt")), sheet) << c.args;
  }
}

}  // namespace
}  // namespace xiti
