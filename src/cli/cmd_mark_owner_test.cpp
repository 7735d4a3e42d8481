// SPDX-License-Identifier: Apache-2.0
// Whose a marked sheet is: the owner and group of the answered sheet where
// the system allows, and otherwise readable by everyone who could read it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cli/command_test_runner.h"
#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

constexpr uid_t kPupil = 4242;    // the pupil who owns the sheet
constexpr uid_t kTeacher = 4343;  // the user who marks, not root

const std::string kSheet = G("1:水的化学式是?(B)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n");

class MarkOwnerTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    WriteFile(Path("bank.txt"), G("水的化学式是?//H2O//CO2//O2//NaCl\r\n"));
    ASSERT_EQ(mkdir(Path("class").c_str(), 0777), 0);
    ASSERT_EQ(chmod(Path("class").c_str(), 0777), 0);
  }

  void WriteSheet(uid_t owner, gid_t group, mode_t mode) {
    WriteFile(Path("class/s.txt"), kSheet);
    ASSERT_EQ(chown(Path("class/s.txt").c_str(), owner, group), 0);
    ASSERT_EQ(chmod(Path("class/s.txt").c_str(), mode), 0);
  }

  struct stat Marked() {
    struct stat st {};
    EXPECT_EQ(stat(Path("class/已批阅s.txt").c_str(), &st), 0);
    return st;
  }
};

TEST_F(MarkOwnerTest, RootKeepsOwnerGroupAndMode) {
  WriteSheet(kPupil, kPupil, 0600);
  const auto r = testing::RunXitiWords(folder_, "mark --bank bank.txt class");
  EXPECT_EQ(r.status, 0) << r.err;
  const struct stat st = Marked();
  EXPECT_EQ(st.st_uid, kPupil);
  EXPECT_EQ(st.st_gid, kPupil);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(r.out.find("owner"), std::string::npos) << r.out;
}

TEST_F(MarkOwnerTest, AnotherUserKeepsTheGroupAndThePupilCanStillRead) {
  // The teacher runs a copy of the program in the test folder: the
  // checkout may lie where only root may go (/root).
  for (std::filesystem::path up = std::filesystem::path(folder_).parent_path();
       up != up.parent_path(); up = up.parent_path()) {
    struct stat st {};
    if (stat(up.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
      GTEST_SKIP() << "other users cannot reach the temp folder (" << up << ")";
    }
  }
  ASSERT_EQ(mkdir(Path("bin").c_str(), 0755), 0);
  std::filesystem::copy_file(testing::XitiBinary(), Path("bin/xiti"));
  // The teacher reads and writes the pupil's sheet through their shared group.
  WriteSheet(kPupil, kTeacher, 0660);
  const auto r =
      testing::RunProgram({"/usr/bin/setpriv", "--reuid=" + std::to_string(kTeacher),
                           "--regid=" + std::to_string(kTeacher), "--clear-groups",
                           Path("bin/xiti"), "--lang", "en", "mark", "--bank", "bank.txt", "class"},
                          testing::ProgramOptions().In(folder_));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "class/s.txt: 1 question, all right; its owner could not be kept (it is now yours), "
            "so everyone who could read the sheet can read it; marked as class/已批阅s.txt\n");
  const struct stat st = Marked();
  EXPECT_EQ(st.st_uid, kTeacher);
  EXPECT_EQ(st.st_gid, kTeacher);
  // The pupil read it as its owner and now reads it as one of the others.
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadFile(Path("class/已批阅s.txt")), G("你的答案全部正确！\r\n") + kSheet);
}

}  // namespace
}  // namespace xiti
