// SPDX-License-Identifier: Apache-2.0
#include "toolkit/temporary_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace xiti {
namespace {

class TemporaryFilesTest : public testing::TempFolderTest {};

// In a child process: the handler is installed (after the signal was set to
// `before`), "registered" and "forgotten" are registered, "forgotten" is
// forgotten again, and the signal is raised. Gives the wait status.
int RaiseInChild(int signal_number, void (*before)(int), const std::string& registered,
                 const std::string& forgotten) {
  const pid_t child = fork();
  if (child == 0) {
    signal(signal_number, before);
    InstallInterruptCleanup();
    if (RegisterTemporaryFile(registered) < 0) _exit(3);
    ForgetTemporaryFile(RegisterTemporaryFile(forgotten));
    raise(signal_number);
    _exit(0);  // the signal did not end the child
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST_F(TemporaryFilesTest, AnInterruptRemovesRegisteredFilesAndStillEndsTheProgram) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    WriteFile(Path("part"), "half a package");
    WriteFile(Path("kept"), "named already");
    const int status = RaiseInChild(signal_number, SIG_DFL, Path("part"), Path("kept"));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(Exists(Path("part")));
    EXPECT_EQ(ReadFile(Path("kept")), "named already");
  }
}

TEST_F(TemporaryFilesTest, AnIgnoredSignalStaysIgnored) {
  WriteFile(Path("part"), "half");
  const int status = RaiseInChild(SIGINT, SIG_IGN, Path("part"), Path("other"));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Exists(Path("part")));
}

TEST_F(TemporaryFilesTest, RemovedOnRequestOnceEach) {
  WriteFile(Path("a"), "1");
  WriteFile(Path("b"), "2");
  const int a = RegisterTemporaryFile(Path("a"));
  const int b = RegisterTemporaryFile(Path("b"));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ForgetTemporaryFile(b);
  RemoveTemporaryFiles();
  EXPECT_FALSE(Exists(Path("a")));
  EXPECT_TRUE(Exists(Path("b")));
  // Forgotten slots are reused; a later file of the old name is not touched.
  WriteFile(Path("a"), "new");
  RemoveTemporaryFiles();
  EXPECT_TRUE(Exists(Path("a")));
  EXPECT_EQ(RegisterTemporaryFile(""), -1);
  EXPECT_EQ(RegisterTemporaryFile(std::string(5000, 'x')), -1);
}

}  // namespace
}  // namespace xiti
