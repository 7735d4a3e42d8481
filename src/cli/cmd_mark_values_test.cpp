// SPDX-License-Identifier: Apache-2.0
// `xiti mark` given hostile values: numbers no score can use, lines the
// bank does not have, tabs around a code, file names that would steer the
// terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_test_runner.h"
#include "test_support.h"
#include "toolkit/text.h"

namespace xiti {
namespace {

using testing::G;

constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n"
    "一年有几个月?//12//10//11//13\r\n";

// The three questions, all answered right.
std::string Sheet() {
  return G(
      "1:水的化学式是?(B)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n"
      "2:中国的首都是?(A)\r\nA:北京  B:上海  C:南京  D:西安  \r\n"
      "3:一年有几个月?(C)\r\nA:10  B:13  C:12  D:11  \r\n");
}

class MarkValuesTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile(Path("bank.txt"), G(kBank));
    WriteFile(Path("sheet.txt"), Sheet());
  }
  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }
};

// Each is refused with status 2 before any sheet is marked or renamed.
TEST_F(MarkValuesTest, UnusableNumbersAreRefusedBeforeMarking) {
  const std::string digits(400, '9');
  const struct {
    std::string options;
    const char* message;
  } cases[] = {
      {"--penalty " + digits + "/" + digits, "--penalty takes a share of a point from 0 to 1"},
      {"--penalty " + digits, "--penalty takes"},
      {"--penalty 1/" + digits + "0", "--penalty takes"},
      {"--penalty 1/0", "--penalty takes"},
      {"--penalty 0/0", "--penalty takes"},
      {"--penalty 3/2", "--penalty takes"},
      {"--penalty 1e-3", "--penalty takes"},
      {"--penalty=-1", "--penalty takes"},
      {"--void 999999999", "--void names bank line 999999999, but the bank has 3 lines"},
      {"--void 2,4", "--void names bank line 4, but the bank has 3 lines"},
      {"--void 0", "--void takes bank line numbers"},
      {"--void 9999999999", "--void takes bank line numbers"},
  };
  for (const auto& c : cases) {
    const auto r = Xiti("mark --bank bank.txt " + c.options + " sheet.txt");
    EXPECT_EQ(r.status, 2) << c.options << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.options << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.options;
    EXPECT_EQ(ReadFile(Path("sheet.txt")), Sheet()) << c.options;
    EXPECT_FALSE(Exists(Path("已批阅sheet.txt"))) << c.options;
  }
  // Usable values mark as before.
  const auto r = Xiti("mark --bank bank.txt --penalty 1/3 --void 3 sheet.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 voided; score 100.0%"), std::string::npos) << r.out;
}

// The right code with tabs and blanks around it counts as the code where
// blanks around a code are ignored: on a sheet marked against its record,
// and in typed answers. Marked from its own options, as without a record, a
// code with anything around it still counts wrong, as it always has.
TEST_F(MarkValuesTest, TabsAroundACodeAreBlanks) {
  ASSERT_EQ(mkdir(Path("cls").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("keys").c_str(), 0755), 0);
  const auto generated = Xiti(
      "--sheets 2 generate --bank bank.txt --out cls --key keys/key.csv --key-long "
      "keys/long.csv");
  ASSERT_EQ(generated.status, 0) << generated.err;
  // Rows: sheet, number, right code, bank line.
  std::vector<std::string> right[2];
  const TextList rows = SplitText(ReadFile(Path("keys/long.csv")), "\r\n");
  for (size_t i = 1; i < rows.size(); ++i) {
    const TextList cells = SplitText(rows[i], ",");
    if (cells.size() != 4) continue;
    right[cells[0].find("[2]") != std::string::npos ? 1 : 0].push_back(cells[2]);
  }
  ASSERT_EQ(right[0].size(), 3u);
  ASSERT_EQ(right[1].size(), 3u);
  // Sheet 1 answered on the sheet, each code between tabs and blanks.
  std::string sheet = ReadFile(Path("cls/打乱的习题[1].txt"));
  for (const std::string& code : right[0]) {
    const size_t at = sheet.find("()");
    ASSERT_NE(at, std::string::npos);
    sheet.replace(at, 2, "(\t" + code + " \t)");
  }
  WriteFile(Path("cls/打乱的习题[1].txt"), sheet);
  WriteFile(Path("plain.txt"), sheet);
  const auto marked = Xiti("mark --bank bank.txt 'cls/打乱的习题[1].txt'");
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_NE(marked.out.find("3 questions"), std::string::npos) << marked.out;
  EXPECT_NE(marked.out.find("all right"), std::string::npos) << marked.out;
  const auto plain = Xiti("mark --no-record --bank bank.txt plain.txt");
  EXPECT_NE(plain.out.find("3 wrong"), std::string::npos) << plain.out;

  // Sheet 2 typed, a tab standing for the second question left blank, as a
  // blank would.
  const TextList keys = SplitText(ReadFile(Path("keys/key.csv")), "\r\n");
  ASSERT_GE(keys.size(), 3u);
  const TextList second = SplitText(keys[2], ",");
  ASSERT_EQ(second.size(), 3u);
  WriteFile(Path("typed.csv"), "姓名,代码,答案\r\n李明," + second[1] + "," + right[1][0] + "\t" +
                                   right[1][2] + "\r\n");
  const auto typed = Xiti("mark --bank bank.txt --answers typed.csv");
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_NE(typed.out.find(", 1 blank: 2 (answers "), std::string::npos) << typed.out;
}

// A file name with control characters is shown escaped on every line that
// names it, so that it cannot move the cursor or paint over a line.
TEST_F(MarkValuesTest, ControlCharactersInNamesAreShownEscaped) {
  ASSERT_EQ(mkdir(Path("cls").c_str(), 0755), 0);
  const std::string name = "a\x1B[2K\rall right\x7F.txt";
  WriteFile(Path("cls/" + name), Sheet());
  const auto marked = Xiti("mark --no-record --bank bank.txt cls");
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.out,
            "cls/a\\x1B[2K\\x0Dall right\\x7F.txt: 3 questions, all right; marked as "
            "cls/已批阅a\\x1B[2K\\x0Dall right\\x7F.txt\n");
  EXPECT_TRUE(Exists(Path("cls/已批阅" + name)));
  // What a pupil wrote between the brackets, too.
  std::string painted = Sheet();
  painted.replace(painted.find("(B)"), 3, "(\x1B[1AB)");
  WriteFile(Path("painted.txt"), painted);
  const auto answers = Xiti("mark --no-record --bank bank.txt painted.txt");
  EXPECT_NE(answers.out.find("(answers 1:\\x1B[1AB, right 1:B,)"), std::string::npos)
      << answers.out;
  EXPECT_EQ(answers.out.find('\x1B'), std::string::npos) << answers.out;
  // Messages about a file, too.
  const auto missing =
      testing::RunXitiIn(folder_, {"convert", "no\033[2Ksuch\r.txt", "--to", "gift"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "xiti: cannot read 'no\\x1B[2Ksuch\\x0D.txt'\n");
}

}  // namespace
}  // namespace xiti
