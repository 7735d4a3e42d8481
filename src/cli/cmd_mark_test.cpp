// SPDX-License-Identifier: Apache-2.0
// `xiti mark` as a user runs it from a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// The three questions with their correct options behind B, A and C.
std::string Sheet(const char* a1, const char* a2, const char* a3) {
  return G(std::string("1:水的化学式是?(") + a1 + ")\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n" +
           "2:中国的首都是?(" + a2 + ")\r\nA:北京  B:上海  C:南京  D:西安  \r\n" +
           "3:一年有几个月?(" + a3 + ")\r\nA:10  B:13  C:12  D:11  \r\n");
}

class MarkCommandTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile(Path("bank.txt"), G(kBank));
  }
  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }
};

TEST_F(MarkCommandTest, MarksEachSheetAndSaysHowItWent) {
  ASSERT_EQ(mkdir(Path("class").c_str(), 0755), 0);
  WriteFile(Path("right.txt"), Sheet("B", "a", "Ｃ"));
  WriteFile(Path("class/wrong.txt"), Sheet("A", "A", "D"));
  const auto r = Xiti("mark --bank bank.txt right.txt class/wrong.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "right.txt: 3 questions, all right; marked as 已批阅right.txt\n"
            "class/wrong.txt: 3 questions, 2 wrong: 1, 3 (answers 1:A,3:D, right 1:B,3:C,); "
            "marked as class/已批阅wrong.txt\n"
            // Two sheets make a class: its figures follow.
            "Pupils: 2\nMean: 2.0000\nMedian: 2.0000\nSD: 1.4142\n"
            "KR-20: - (fewer than 3 sheets count in the class's figures)\n"
            "Split-half: - (fewer than 3 sheets count in the class's figures)\nError ratio: -\n"
            "SEM: -\n"
            "Warning: fewer than 20 pupils; the figures are rough\n");
  EXPECT_EQ(ReadFile(Path("已批阅right.txt")), G("你的答案全部正确！\r\n") + Sheet("B", "a", "Ｃ"));
  EXPECT_EQ(ReadFile(Path("class/已批阅wrong.txt")),
            G("你的答案:1:A,3:D,\r\n正确答案:1:B,3:C,\r\n") + Sheet("A", "A", "D"));
  EXPECT_FALSE(Exists(Path("right.txt")));
  EXPECT_FALSE(Exists(Path("class/wrong.txt")));
}

TEST_F(MarkCommandTest, UnrecognisedMissingAndUnmarkableSheets) {
  WriteFile(Path("unknown.txt"),
            Sheet("B", "A", "C") + G("4:月亮是什么颜色?(A)\r\nA:白  B:红  \r\n"));
  WriteFile(Path("empty.txt"), "");
  WriteFile(Path("taken.txt"), Sheet("B", "A", "C"));
  WriteFile(Path("已批阅taken.txt"), "earlier");
  const auto r = Xiti("mark --bank bank.txt unknown.txt empty.txt taken.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "unknown.txt: 4 questions, question 4 not recognised (无法识别答案); left unchanged\n"
            "empty.txt: no question found (无法识别题目); left unchanged\n"
            "taken.txt: 3 questions, all right; the report is in the sheet, which keeps its "
            "name (the marked name is taken)\n");
  EXPECT_NE(r.err.find("可识别格式:题目(A,B,C,D)"), std::string::npos) << r.err;
  // The text area as the window shows it, with the question that stopped
  // each sheet.
  EXPECT_NE(r.err.find("\n无法识别,题目序号:4\n无法识别,题目序号:1\n"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(Path("unknown.txt")),
            Sheet("B", "A", "C") + G("4:月亮是什么颜色?(A)\r\nA:白  B:红  \r\n"));
  EXPECT_EQ(ReadFile(Path("已批阅taken.txt")), "earlier");
  EXPECT_EQ(ReadFile(Path("taken.txt")), G("你的答案全部正确！\r\n") + Sheet("B", "A", "C"));
}

// Names near the length limit: no temporary name beside the sheet may be
// longer than the sheet's own. The marked name is 9 bytes longer, so up to
// 246 bytes a sheet is renamed; beyond, it keeps its name, and says why.
TEST_F(MarkCommandTest, SheetsWithLongNamesAreMarked) {
  const struct {
    int characters;  // of three bytes, before ".txt"
    bool renamed;
  } cases[] = {{79, true}, {80, true}, {81, false}, {83, false}};
  for (const auto& c : cases) {
    std::string name;
    for (int i = 0; i < c.characters; ++i) name += "题";
    name += ".txt";
    WriteFile(Path(name), Sheet("B", "A", "C"));
    const auto r = Xiti("mark --bank bank.txt --no-record '" + name + "'");
    const std::string marked = G("你的答案全部正确！\r\n") + Sheet("B", "A", "C");
    if (c.renamed) {
      EXPECT_EQ(r.status, 0) << name.size() << r.out << r.err;
      EXPECT_EQ(ReadFile(Path("已批阅" + name)), marked) << name.size();
      EXPECT_FALSE(Exists(Path(name))) << name.size();
    } else {
      EXPECT_EQ(r.status, 1) << name.size() << r.out << r.err;
      EXPECT_NE(r.out.find("keeps its name (the marked name would be longer than a file name"),
                std::string::npos)
          << r.out;
      EXPECT_EQ(ReadFile(Path(name)), marked) << name.size();
    }
  }
}

TEST_F(MarkCommandTest, SettingsAndUsage) {
  // Numbered codes and labels of preset 2, with its braces.
  WriteFile(Path("p2.txt"), G("1:中国的首都是?{2}\r\n一:上海  二:北京  三:南京  四:西安  \r\n"));
  const auto p2 = Xiti("--preset 2 mark --bank bank.txt p2.txt");
  EXPECT_EQ(p2.status, 0) << p2.err;
  EXPECT_EQ(p2.out, "p2.txt: 1 question, all right; marked as 已批阅p2.txt\n");

  const auto none = Xiti("mark --bank bank.txt");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("one or more answered sheets"), std::string::npos);
  const auto no_bank = Xiti("mark --bank nothing.txt p.txt");
  EXPECT_EQ(no_bank.status, 1);
  EXPECT_NE(no_bank.err.find("no such file"), std::string::npos);
}

TEST_F(MarkCommandTest, GeneratedThenMarkedUnanswered) {
  const auto g = Xiti("--questions 3 generate --no-record --bank bank.txt");
  ASSERT_EQ(g.status, 0) << g.err;
  // Nobody answered: every question is in the report, with an empty
  // answer, and the line counts them as blank, as the summary's 未答 does.
  const auto m = Xiti("mark --bank bank.txt '打乱的习题[1].txt'");
  EXPECT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.out.substr(0, m.out.find(" (")), "打乱的习题[1].txt: 3 questions, 3 blank: 1, 2, 3");
  EXPECT_EQ(ReadFile(Path("已批阅打乱的习题[1].txt")).substr(0, 20), G("你的答案:1:,2:,3:,\r\n"));
}

}  // namespace
}  // namespace xiti
