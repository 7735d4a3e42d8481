// SPDX-License-Identifier: Apache-2.0
// `xiti` without a command becomes the window program, found beside it or in
// an installation's libexec folder.
#include "cli/window_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "cli/command_test_runner.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class WindowProgram : public xiti::testing::TempFolderTest {
 protected:
  // A file at path (folders made as needed) with the given mode.
  void Place(const std::string& path, mode_t mode) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, "#!/bin/sh\n");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
};

TEST_F(WindowProgram, FoundBesideTheProgramOrInItsLibexecFolder) {
  const std::string program = Path("bin/xiti");
  Place(program, 0755);
  EXPECT_EQ(xiti::cli::FindWindowProgram(program), std::nullopt);

  // Installed: prefix/libexec/xiti/xiti-window.
  Place(Path("libexec/xiti/xiti-window"), 0755);
  EXPECT_EQ(xiti::cli::FindWindowProgram(program), Path("bin/../libexec/xiti/xiti-window"));

  // Beside the program (the build tree, a copied folder) comes first.
  Place(Path("bin/xiti-window"), 0755);
  EXPECT_EQ(xiti::cli::FindWindowProgram(program), Path("bin/xiti-window"));
}

TEST_F(WindowProgram, OnlyAnExecutableRegularFileCounts) {
  const std::string program = Path("bin/xiti");
  Place(program, 0755);
  // A folder of that name, and a file nobody may run.
  fs::create_directories(Path("bin/xiti-window"));
  Place(Path("libexec/xiti/xiti-window"), 0644);
  EXPECT_EQ(xiti::cli::FindWindowProgram(program), std::nullopt);
}

// The built program, without a command and without a display: the message
// comes from the window program, so xiti has become it.
TEST_F(WindowProgram, TheProgramBecomesTheWindowProgram) {
  const xiti::testing::CommandRun run =
      xiti::testing::RunXitiWith({}, xiti::testing::ProgramOptions()
                                         .In(folder_)
                                         .Remove("DISPLAY")
                                         .Remove("WAYLAND_DISPLAY")
                                         .Remove("QT_QPA_PLATFORM"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the window needs a graphical display"), std::string::npos) << run.err;
}

TEST_F(WindowProgram, AProgramWithoutItsWindowProgramSaysSo) {
  const std::string copy = Path("alone/xiti");
  fs::create_directories(Path("alone"));
  fs::copy_file(xiti::testing::XitiBinary(), copy);
  const xiti::testing::ProgramRun run =
      xiti::testing::RunProgram({copy}, xiti::testing::ProgramOptions()
                                            .Set("LC_ALL", "C")
                                            .Errors(xiti::testing::ErrorOutput::kIntoOutput));
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.out.find("window program (xiti-window) is not installed"), std::string::npos)
      << run.out;
}

}  // namespace
