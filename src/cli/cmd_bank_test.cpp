// SPDX-License-Identifier: Apache-2.0
// bank, sample and formats as a user runs them from a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bank/bank.h"
#include "cli/command_test_runner.h"
#include "test_support.h"

namespace {

using xiti::testing::CommandRun;

// The sample display under the default separator and labels. --clock 0 is passed with it in the
// tests, and the option order on the third line is the one that run gives.
const std::string kSample =
    "可分割样式:题目//正确答案1//错误2//错误3//错误4//\n"
    "分割后结果:题目()\n"
    "A:错误2  B:正确答案1  C:错误4  D:错误3  \n";

std::string DefaultCount() {
  // The number of pieces the built-in bank's bytes split into on CRLF, which the tests expect on
  // the questions line for the built-in bank.
  return std::to_string(xiti::SplitTextViews(xiti::DefaultBankBytes(), "\r\n").size());
}

class BankCommandsTest : public xiti::testing::TempFolderTest {
 protected:
  // The arguments come as one string split into words, and '' in it passes an empty argument.
  CommandRun Xiti(const std::string& args) { return xiti::testing::RunXitiWords(folder_, args); }
};

TEST_F(BankCommandsTest, BuiltInBank) {
  const CommandRun r = Xiti("bank");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "status: 已导入默认\nquestions: " + DefaultCount() + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(BankCommandsTest, Utf8BankWithEncodingOption) {
  // The three bytes before the text are the UTF-8 byte-order mark. Both utf-8 and auto read the
  // file as one question, and an encoding name the option does not know is bad usage.
  WriteFile(Path("utf8.txt"),
            "\xEF\xBB\xBF"
            "水的化学式是?//H2O//CO2//O2//NaCl\r\n");
  for (const char* encoding : {"utf-8", "auto"}) {
    const CommandRun r = Xiti(std::string("bank --encoding ") + encoding + " --bank utf8.txt");
    EXPECT_EQ(r.status, 0) << encoding << ": " << r.err;
    EXPECT_EQ(r.out, "status: 可生成习题\nquestions: 1\n") << encoding;
  }
  EXPECT_EQ(Xiti("bank --encoding latin1 --bank utf8.txt").status, 2);

  // Notepad's "Unicode": UTF-16 behind its byte-order mark.
  WriteFile(Path("utf16.txt"),
            "\xFF\xFE" + xiti::testing::Utf16("水的化学式是?//H2O//CO2//O2//NaCl\r\n", true));
  const CommandRun r = Xiti("bank --encoding auto --bank utf16.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "status: 可生成习题\nquestions: 1\n");
}

TEST_F(BankCommandsTest, ValidFiles) {
  // A line with five options is still valid alongside one with four.
  WriteFile(Path("good.txt"), "q//a//b//c//d\r\nr//a//b//c//d//e\r\n");
  ASSERT_EQ(mkdir(Path("文件夹").c_str(), 0755), 0);
  WriteFile(Path("文件夹/题库.txt"), "q//a//b//c//d\r\n");
  WriteFile(Path("slash.txt"), "q/a/b/c/d\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string questions;
  };
  // A relative path, an absolute path, the --bank= form with a non-ASCII folder, and options
  // before the command, which reach bank too. slash.txt loads under its own separator and also
  // when the labels are empty.
  const Case cases[] = {
      {{"bank", "--bank", "good.txt"}, "2"},
      {{"bank", "--bank", Path("good.txt")}, "2"},
      {{"bank", "--bank=文件夹/题库.txt"}, "1"},
      {{"--separator", "/", "bank", "--bank", "slash.txt"}, "1"},
      {{"--labels", "", "bank", "--bank", "slash.txt"}, "1"},
  };
  for (const Case& c : cases) {
    const CommandRun r = xiti::testing::RunXitiIn(folder_, c.args);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.out, "status: 可生成习题\nquestions: " + c.questions + "\n")
        << ::testing::PrintToString(c.args);
  }
}

TEST_F(BankCommandsTest, InvalidBankShowsTheSampleAndTheBadLine) {
  // The second line is the first one too short, and only it is named on standard error; the third
  // line is never shown.
  WriteFile(Path("bad.txt"), "q//a//b//c//d\r\nshort//x\r\nalso//bad\r\n");
  const CommandRun r = Xiti("--clock 0 bank --bank bad.txt");
  EXPECT_EQ(r.status, 1);
  // Even an invalid bank prints its status and counts all three lines, because the bad-bank status
  // is still printed, and the run then ends with status 1.
  EXPECT_EQ(r.out, "status: 题库错误\nquestions: 3\n");
  EXPECT_NE(r.err.find("题库错误"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("可分割样式:题目//正确答案1//错误2//错误3//错误4//\n"), std::string::npos);
  EXPECT_NE(r.err.find("\n无法分割,错误位置:short//x\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("also//bad"), std::string::npos);

  // The built-in bank under five labels and a separator it does not use.
  const CommandRun five = Xiti("--labels A:,B:,C:,D:,E: --separator # bank");
  EXPECT_EQ(five.status, 1);
  EXPECT_EQ(five.out, "status: 题库错误\nquestions: " + DefaultCount() + "\n");
  EXPECT_NE(five.err.find("错误5#"), std::string::npos) << five.err;

  // Under five labels alone, its questions are questions of four options.
  const CommandRun four = Xiti("--labels A:,B:,C:,D:,E: bank");
  EXPECT_EQ(four.status, 0) << four.err;
  EXPECT_EQ(four.out, "status: 已导入默认\nquestions: " + DefaultCount() +
                          "\nwith 4 options: " + DefaultCount() + "\n");
}

// A file that cannot be used is an error, never a silent switch to the
// built-in bank.
TEST_F(BankCommandsTest, UnusableFilesAreErrors) {
  WriteFile(Path("empty.txt"), "");
  // The length is given because a string built from this literal alone would stop at the leading
  // NUL.
  WriteFile(Path("zero.txt"), std::string("\0q//a//b//c//d\r\n", 16));
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.txt", "no such file"},
      {"empty.txt", "holds no text"},
      {"zero.txt", "holds no text"},
      {"folder", "cannot be opened"},
      {"pipe", "it is a named pipe or device, not a file"},
  };
  // Nothing is loaded from any of these files, so standard output stays empty and standard error
  // names both the file and the reason.
  for (const Case& c : cases) {
    const CommandRun r = Xiti(std::string("bank --bank ") + c.file);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_NE(r.err.find(std::string("xiti: ")), std::string::npos) << c.file;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.file << ": " << r.err;
  }
}

TEST_F(BankCommandsTest, BadUsage) {
  for (const char* args :
       {"bank extra", "bank --bank", "bank --bank=", "sample x", "formats --bank x"}) {
    const CommandRun r = Xiti(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("xiti: "), std::string::npos) << args;
  }
}

TEST_F(BankCommandsTest, Displays) {
  struct Case {
    std::string args;
    std::string out;
  };
  const std::string closing = "答题格式和题标是对应的,答题格式A对应答题选项A:,或1对应A:...\n";
  // An empty separator leaves the parts joined and the options blank, empty labels drop the option
  // line entirely, and preset 2 changes both the answer brackets and the labels.
  const Case cases[] = {
      {"--clock 0 sample", kSample},
      {"--clock 0 --separator '' sample",
       "可分割样式:题目正确答案1错误2错误3错误4\n"
       "分割后结果:题目正确答案1错误2错误3错误4()\n"
       "A:  B:  C:  D:  \n"},
      {"--labels '' sample", "可分割样式:题目//\n分割后结果:题目()\n"},
      {"formats",
       "可识别格式:题目(A,B,C,D)\n可识别格式:A:答案1  B:答案2  C:答案3  D:答案4  \n" + closing},
      {"--preset 2 formats",
       "可识别格式:题目{1,2,3,4}\n可识别格式:一:答案1  二:答案2  三:答案3  四:答案4  \n" + closing},
  };
  for (const Case& c : cases) {
    const CommandRun r = Xiti(c.args);
    EXPECT_EQ(r.status, 0) << c.args << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

}  // namespace
