// SPDX-License-Identifier: Apache-2.0
#include "marking/marking.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

#include "bank/displays.h"
#include "linear_marking.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// A bank whose correct answers, on the sheet below, stand behind the codes
// B, A, C, D, B.
constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n"
    "一年有几个月?//12//10//11//13\r\n"
    "光速约为每秒多少?//30万公里//3万公里//300公里//3000公里\r\n"
    "地球是第几颗行星?//3//1//2//4\r\n";

struct Question {
  std::string question;
  std::vector<std::string> options;  // in label order
  std::string answer;
};

// A sheet as the writer lays it out, with the pupil's answers filled in.
Text SheetText(const std::vector<Question>& questions,
               const std::vector<std::string>& labels = {"A:", "B:", "C:", "D:"},
               const std::string& left = "(", const std::string& right = ")") {
  std::string s;
  for (size_t k = 0; k < questions.size(); ++k) {
    const Question& q = questions[k];
    s += std::to_string(k + 1) + ":" + q.question + left + q.answer + right + "\r\n";
    for (size_t j = 0; j < q.options.size(); ++j) s += labels[j] + q.options[j] + "  ";
    s += "\r\n";
  }
  return G(s);
}

// The five questions of kBank with the given answers.
Text FiveQuestions(const std::vector<std::string>& a) {
  return SheetText({{"水的化学式是?", {"CO2", "H2O", "NaCl", "O2"}, a[0]},
                    {"中国的首都是?", {"北京", "上海", "南京", "西安"}, a[1]},
                    {"一年有几个月?", {"10", "13", "12", "11"}, a[2]},
                    {"光速约为每秒多少?", {"3万公里", "300公里", "3000公里", "30万公里"}, a[3]},
                    {"地球是第几颗行星?", {"1", "3", "4", "2"}, a[4]}});
}

class MarkingTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    LoadBank(kBank);
    SetLastOpenedPath(Text());
  }

  static void LoadBank(std::string_view utf8) {
    ReplaceBank(std::make_shared<const BankSnapshot>(G(utf8)));
  }

  // Marks a file the way the command line does.
  MarkResult MarkFile(const std::string& name) {
    const MarkingSettings settings = ReadMarkingSettings(fields_);
    return MarkSheetFile(fields_, MarkingBankFor(CurrentBank(), settings), settings, GbkPath(name));
  }

  // Marks through the window's action, choosing name in the dialog.
  void MarkChosen(const std::string& name) {
    desktop_.QueueChoice(GbkPath(name));
    MarkAnsweredSheet(fields_, desktop_);
  }

  std::string Status() { return fields_.Utf8(field::提示编辑框); }
  std::string TextArea() { return fields_.Utf8(field::样本编辑框); }

  // The text area that an unrecognised question k leaves.
  std::string UnrecognisedArea(int k) {
    testing::MemoryFields shown;
    for (auto name :
         {field::题标编辑框, field::左包裹答案符号, field::右包裹答案符号, field::填写格式编辑框}) {
      shown.SetFieldText(name, fields_.GetFieldText(name));
    }
    ShowRecognisedFormats(shown);
    return shown.Utf8(field::样本编辑框) + "\r\n无法识别,题目序号:" + std::to_string(k);
  }

  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_;
};

TEST_F(MarkingTest, AllRightGetsTheLineInFrontAndTheMarkedName) {
  const Text sheet = FiveQuestions({"B", "A", "C", "D", "B"});
  WriteFile(Path("sheet.txt"), sheet);
  const std::string status = Status(), area = TextArea();
  MarkChosen("sheet.txt");
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"已批阅sheet.txt"});
  EXPECT_EQ(ReadFile(Path("已批阅sheet.txt")), G("你的答案全部正确！\r\n") + sheet);
  // A marked sheet changes no field, and the chosen path is forgotten.
  EXPECT_EQ(Status(), status);
  EXPECT_EQ(TextArea(), area);
  EXPECT_EQ(LastOpenedPath(), "");
  EXPECT_EQ(desktop_.prompts(), std::vector<Text>{G("读入习题")});
}

TEST_F(MarkingTest, ReportsOfWrongAnswers) {
  const struct {
    std::vector<std::string> answers;
    const char* report;
  } cases[] = {
      {{"B", "A", "C", "D", "B"}, "你的答案全部正确！\r\n"},
      {{"B", "B", "C", "D", "C"}, "你的答案:2:B,5:C,\r\n正确答案:2:A,5:B,\r\n"},
      // An empty answer and one with blanks are wrong as typed.
      {{"B", "A", "", "D", " B "}, "你的答案:3:,5: B ,\r\n正确答案:3:C,5:B,\r\n"},
      // Lower case and full-width forms count as the code.
      {{"b", "ａ", "Ｃ", "d", "ｂ"}, "你的答案全部正确！\r\n"},
      // Something that is no code; a full-width wrong answer shows half-width.
      {{"E", "Ｂ", "C", "D", "B"}, "你的答案:1:E,2:B,\r\n正确答案:1:B,2:A,\r\n"},
      {{"A", "B", "A", "A", "A"},
       "你的答案:1:A,2:B,3:A,4:A,5:A,\r\n正确答案:1:B,2:A,3:C,4:D,5:B,\r\n"},
  };
  for (const auto& c : cases) {
    const Text sheet = FiveQuestions(c.answers);
    WriteFile(Path("答卷.txt"), sheet);
    const MarkResult r = MarkFile("答卷.txt");
    EXPECT_EQ(r.outcome, MarkOutcome::kMarked) << c.report;
    EXPECT_EQ(r.marked_path, GbkPath("已批阅答卷.txt"));
    EXPECT_EQ(r.verdict.question_count, 5);
    EXPECT_EQ(U(ReadFile(Path("已批阅答卷.txt"))), c.report + U(sheet));
    EXPECT_FALSE(Exists(Path("答卷.txt")));
    unlink(Path("已批阅答卷.txt").c_str());
  }
}

TEST_F(MarkingTest, CodesAndLabelsOfThePresets) {
  // Lower-case codes: both sides are upper-cased.
  fields_.SetUtf8(field::填写格式编辑框, "a,b,c,d");
  const Text s1 = FiveQuestions({"B", "a", "C", "d", "C"});
  WriteFile(Path("s1.txt"), s1);
  EXPECT_EQ(MarkFile("s1.txt").outcome, MarkOutcome::kMarked);
  EXPECT_EQ(ReadFile(Path("已批阅s1.txt")), G("你的答案:5:C,\r\n正确答案:5:B,\r\n") + s1);

  // Numbered labels and codes: "2" is the option after "二:".
  fields_.SetUtf8(field::题标编辑框, "一:,二:,三:,四:");
  fields_.SetUtf8(field::填写格式编辑框, "1,2,3,4");
  fields_.SetUtf8(field::左包裹答案符号, "{");
  fields_.SetUtf8(field::右包裹答案符号, "}");
  const std::vector<std::string> numbered = {"一:", "二:", "三:", "四:"};
  WriteFile(Path("s2.txt"), SheetText({{"中国的首都是?", {"上海", "北京", "南京", "西安"}, "2"},
                                       {"一年有几个月?", {"10", "13", "12", "11"}, "２"}},
                                      numbered, "{", "}"));
  const MarkResult r = MarkFile("s2.txt");
  EXPECT_EQ(r.outcome, MarkOutcome::kMarked);
  EXPECT_EQ(U(r.verdict.report.pupil), "2:2,");
  EXPECT_EQ(U(r.verdict.report.correct), "2:3,");
}

TEST_F(MarkingTest, UnrecognisedQuestionsAndAnswersLeaveTheFile) {
  const struct {
    Text sheet;
    MarkOutcome outcome;
    int question;
    const char* status;
  } cases[] = {
      // A question that is in no bank line, as the third question.
      {SheetText({{"水的化学式是?", {"CO2", "H2O", "NaCl", "O2"}, "A"},
                  {"中国的首都是?", {"北京", "上海", "南京", "西安"}, "A"},
                  {"月亮是什么颜色?", {"白", "红", "蓝", "绿"}, "A"}}),
       MarkOutcome::kUnrecognisedAnswer, 3, "无法识别答案"},
      // A question line that lost its left wrapper.
      {G("1:水的化学式是?)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n"),
       MarkOutcome::kUnrecognisedQuestion, 1, "无法识别题目"},
      // The correct option is not on the sheet.
      {SheetText({{"中国的首都是?", {"上海", "北京", "南京", "西安"}, "B"},
                  {"水的化学式是?", {"CO2", "H20", "NaCl", "O2"}, "B"}}),
       MarkOutcome::kUnrecognisedAnswer, 2, "无法识别答案"},
      // No question at all: an empty sheet, a single line.
      {"", MarkOutcome::kUnrecognisedQuestion, 1, "无法识别题目"},
      {G("1:水的化学式是?(B)\r\n"), MarkOutcome::kUnrecognisedQuestion, 1, "无法识别题目"},
      // A sheet marked already (made below): its report line is no question.
      {G("你的答案全部正确！\r\n") + FiveQuestions({"B", "A", "C", "D", "B"}),
       MarkOutcome::kUnrecognisedQuestion, 1, "无法识别题目"},
  };
  for (const auto& c : cases) {
    WriteFile(Path("sheet.txt"), c.sheet);
    if (&c == &cases[std::size(cases) - 1]) {
      // Marked by a run of ours, so that the marking log knows it, and
      // handed in again under its old name.
      WriteFile(Path("sheet.txt"), FiveQuestions({"B", "A", "C", "D", "B"}));
      MarkChosen("sheet.txt");
      ASSERT_EQ(ReadFile(Path("已批阅sheet.txt")), c.sheet);
      ASSERT_EQ(rename(Path("已批阅sheet.txt").c_str(), Path("sheet.txt").c_str()), 0);
    }
    fields_.SetFieldText(field::样本编辑框, "old");
    MarkChosen("sheet.txt");
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"sheet.txt"}) << c.question;
    EXPECT_EQ(ReadFile(Path("sheet.txt")), c.sheet);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(TextArea(), UnrecognisedArea(c.question));
    // The path is kept for the user.
    EXPECT_EQ(LastOpenedPath(), GbkPath("sheet.txt"));
    EXPECT_EQ(MarkFile("sheet.txt").outcome, c.outcome);
  }
}

// With the marking log, a report-like head that no run of ours wrote is
// the pupil's text: the sheet below it is marked.
TEST_F(MarkingTest, AReportTypedInFrontByThePupilIsMarkedBelowIt) {
  const Text sheet = G("你的答案全部正确！\r\n") + FiveQuestions({"A", "A", "C", "D", "B"});
  WriteFile(Path("sheet.txt"), sheet);
  MarkChosen("sheet.txt");
  EXPECT_EQ(ReadFile(Path("已批阅sheet.txt")), G("你的答案:1:A,\r\n正确答案:1:B,\r\n") + sheet);
}

TEST_F(MarkingTest, ComparesBankAndSheetInOneForm) {
  // Correct answers with lower-case and full-width forms, and a question with
  // a full-width lower-case letter, are all found.
  LoadBank(
      "ｈ２ｏ是什么?//water//oil//milk//tea\r\n"
      "最大的数?//ＯＮＥ ｈｕｎｄｒｅｄ//ten//two//six\r\n"
      "abc是?//字母//数字//符号//汉字\r\n");
  WriteFile(Path("s.txt"),
            SheetText({{"H2O是什么?", {"oil", "WATER", "milk", "tea"}, "b"},
                       {"最大的数?", {"ten", "ＯＮＥ ｈｕｎｄｒｅｄ", "two", "six"}, "A"},
                       {"ＡＢＣ是?", {"数字", "符号", "汉字", "字母"}, "D"}}));
  const MarkResult r = MarkFile("s.txt");
  EXPECT_EQ(r.outcome, MarkOutcome::kMarked);
  EXPECT_EQ(U(r.verdict.report.pupil), "2:A,");
  EXPECT_EQ(U(r.verdict.report.correct), "2:B,");
}

TEST_F(MarkingTest, OnlyTheFirstFourLabelsAndTheEntriesPresentTakePart) {
  LoadBank("q1//right//w1//w2//w3//w4\r\nq2//right//w1//w2//w3//w4\r\n");
  fields_.SetUtf8(field::题标编辑框, "A:,B:,C:,D:,E:");
  fields_.SetUtf8(field::填写格式编辑框, "A,B,C,D,E");
  const std::vector<std::string> five = {"A:", "B:", "C:", "D:", "E:"};
  WriteFile(Path("d.txt"), SheetText({{"q1", {"w1", "w2", "w3", "right", "w4"}, "D"}}, five));
  EXPECT_EQ(MarkFile("d.txt").outcome, MarkOutcome::kMarked);
  WriteFile(Path("e.txt"), SheetText({{"q1", {"w1", "w2", "w3", "w4", "right"}, "E"}}, five));
  EXPECT_EQ(MarkFile("e.txt").outcome, MarkOutcome::kUnrecognisedAnswer);

  // Fewer codes than labels: a label without a code is not examined.
  fields_.SetUtf8(field::题标编辑框, "A:,B:,C:");
  fields_.SetUtf8(field::填写格式编辑框, "A,B");
  const std::vector<std::string> three = {"A:", "B:", "C:"};
  WriteFile(Path("f.txt"), SheetText({{"q1", {"w1", "right", "w2"}, "A"}}, three));
  const MarkResult f = MarkFile("f.txt");
  EXPECT_EQ(f.outcome, MarkOutcome::kMarked);
  EXPECT_EQ(U(f.verdict.report.correct), "1:B,");
  WriteFile(Path("g.txt"), SheetText({{"q2", {"w1", "w2", "right"}, "C"}}, three));
  EXPECT_EQ(MarkFile("g.txt").outcome, MarkOutcome::kUnrecognisedAnswer);
  // No labels at all: nothing can be recognised, nothing breaks.
  fields_.SetUtf8(field::题标编辑框, "");
  WriteFile(Path("h.txt"), G("1:q1(A)\r\n\r\n"));
  EXPECT_EQ(MarkFile("h.txt").outcome, MarkOutcome::kUnrecognisedAnswer);
}

TEST_F(MarkingTest, RepeatedQuestionsInBankAndSheet) {
  LoadBank("Q//x//y//z//w\r\nQ//y//x//z//w\r\nR//x//y//z//w\r\n");
  const std::vector<std::string> opts = {"x", "y", "z", "w"};
  const struct {
    std::vector<std::string> answers;  // to question Q, asked this often
    MarkOutcome outcome;
    const char* pupil;
    const char* correct;
    int unrecognised;
  } cases[] = {
      // Right against the first line, so the second is examined and wins.
      {{"A"}, MarkOutcome::kMarked, "1:A,", "1:B,", 0},
      {{"B"}, MarkOutcome::kMarked, "1:B,", "1:A,", 0},
      // A wrong answer removes its line: the repeat meets the next line.
      {{"A", "A"}, MarkOutcome::kMarked, "1:A,", "1:B,", 0},
      {{"C", "A", "B"}, MarkOutcome::kUnrecognisedAnswer, "", "", 3},
      {{"C", "B"}, MarkOutcome::kMarked, "1:C,", "1:A,", 0},
  };
  for (const auto& c : cases) {
    std::vector<Question> qs;
    for (const std::string& a : c.answers) qs.push_back({"Q", opts, a});
    qs.push_back({"R", opts, "A"});
    WriteFile(Path("rep.txt"), SheetText(qs));
    const MarkResult r = MarkFile("rep.txt");
    EXPECT_EQ(r.outcome, c.outcome) << c.pupil;
    EXPECT_EQ(U(r.verdict.report.pupil), r.verdict.unrecognised ? "" : c.pupil);
    EXPECT_EQ(U(r.verdict.report.correct), r.verdict.unrecognised ? "" : c.correct);
    EXPECT_EQ(r.verdict.unrecognised, c.unrecognised);
    unlink(Path("rep.txt").c_str());
    unlink(Path("已批阅rep.txt").c_str());
  }
}

TEST_F(MarkingTest, NoBankOrAnInvalidBankLoadsABankFirst) {
  ReplaceBank(nullptr);
  WriteFile(Path("sheet.txt"), FiveQuestions({"B", "A", "C", "D", "B"}));
  MarkAnsweredSheet(fields_, desktop_);  // the import dialog, cancelled
  EXPECT_EQ(desktop_.prompts(), std::vector<Text>{G("生成,核对习题答案使用.取消为默认题库.")});
  EXPECT_EQ(Status(), "已导入默认");
  EXPECT_FALSE(CurrentBank()->empty());
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"sheet.txt"});

  // A second press marks, here a question of the built-in bank.
  const TextList first = SplitText(CurrentBank()->Line(1), "//");
  WriteFile(Path("b.txt"), Concat("1:", first[0], "(A)\r\nA:", first[1], "  B:", first[2],
                                  "  C:", first[3], "  D:", first[4], "  \r\n"));
  MarkChosen("b.txt");
  EXPECT_EQ(ReadFile(Path("已批阅b.txt")).substr(0, 20), G("你的答案全部正确！\r\n"));

  // A bank that the settings cannot split: the fault is shown, then the import.
  LoadBank("q//a\r\n");
  desktop_.QueueChoice(std::nullopt);
  MarkAnsweredSheet(fields_, desktop_);
  EXPECT_EQ(desktop_.prompts().size(), 3u);
  EXPECT_EQ(desktop_.prompts().back(), G("生成,核对习题答案使用.取消为默认题库."));
  EXPECT_NE(TextArea().find("\r\n无法分割,错误位置:q//a"), std::string::npos);
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"sheet.txt", "已批阅b.txt"}));
}

TEST_F(MarkingTest, CancelledDialogTouchesNothing) {
  // Even a sheet named like the prompt is left alone.
  const Text sheet = FiveQuestions({"B", "A", "C", "D", "B"});
  WriteFile(Path("读入习题"), sheet);
  fields_.SetFieldText(field::样本编辑框, "x");
  desktop_.QueueChoice(std::nullopt);
  MarkAnsweredSheet(fields_, desktop_);
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"读入习题"});
  EXPECT_EQ(ReadFile(Path("读入习题")), sheet);
  EXPECT_EQ(TextArea(), "x");
  EXPECT_EQ(Status(), U(InitialFieldText(field::提示编辑框)));
  EXPECT_EQ(LastOpenedPath(), G("读入习题"));
}

TEST_F(MarkingTest, BytesAfterAStopByteAreKept) {
  for (const char stop : {'\0', '\x1A'}) {
    const Text sheet = FiveQuestions({"B", "A", "C", "D", "A"});
    const std::string bytes = sheet + stop + std::string("tail\xB0\xA1\r\n", 8);
    WriteFile(Path("z.txt"), bytes);
    ASSERT_EQ(MarkFile("z.txt").outcome, MarkOutcome::kMarked);
    EXPECT_EQ(ReadFile(Path("已批阅z.txt")), G("你的答案:5:A,\r\n正确答案:5:B,\r\n") + bytes);
    unlink(Path("已批阅z.txt").c_str());
  }
}

// A sheet saved by an editor with other line ends is marked the same, and
// keeps its own bytes after the report.
TEST_F(MarkingTest, SheetsWithAnyLineEndsAreMarkedAndKeptAsTheyAre) {
  const Text crlf = FiveQuestions({"B", "A", "C", "D", "A"});
  Text lf = crlf, cr = crlf, mixed;
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  cr.erase(std::remove(cr.begin(), cr.end(), '\n'), cr.end());
  for (size_t i = 0; i < lf.size(); ++i) {
    mixed += lf[i] == '\n' && i % 3 == 0 ? Text("\r") : Text(1, lf[i]);
  }
  for (const Text& sheet : {lf, cr, mixed}) {
    WriteFile(Path("s.txt"), sheet);
    ASSERT_EQ(MarkFile("s.txt").outcome, MarkOutcome::kMarked);
    EXPECT_EQ(ReadFile(Path("已批阅s.txt")), G("你的答案:5:A,\r\n正确答案:5:B,\r\n") + sheet);
    unlink(Path("已批阅s.txt").c_str());
  }
}

// The window reads a sheet as --encoding auto does and writes the report in
// the sheet's own encoding, in front of its own bytes.
TEST_F(MarkingTest, Utf8AndUtf16SheetsGetTheirReportInTheirEncoding) {
  const std::string sheet = U(FiveQuestions({"B", "A", "C", "D", "A"}));
  const std::string report = "你的答案:5:A,\r\n正确答案:5:B,\r\n";
  const struct {
    std::string bytes, marked;
  } cases[] = {
      {sheet, report + sheet},
      {"\xEF\xBB\xBF" + sheet, "\xEF\xBB\xBF" + report + sheet},
      {"\xFF\xFE" + testing::Utf16(sheet, true), "\xFF\xFE" + testing::Utf16(report + sheet, true)},
      {"\xFE\xFF" + testing::Utf16(sheet, false),
       "\xFE\xFF" + testing::Utf16(report + sheet, false)},
  };
  for (const auto& c : cases) {
    WriteFile(Path("u.txt"), c.bytes);
    MarkChosen("u.txt");
    ASSERT_EQ(ListFolder(), std::vector<std::string>{"已批阅u.txt"});
    EXPECT_EQ(ReadFile(Path("已批阅u.txt")), c.marked);
    unlink(Path("已批阅u.txt").c_str());
  }
}

TEST_F(MarkingTest, ExistingMarkedNameKeepsBothFiles) {
  const Text sheet = FiveQuestions({"B", "A", "C", "D", "B"});
  WriteFile(Path("sheet.txt"), sheet);
  WriteFile(Path("已批阅sheet.txt"), "an earlier pupil's work");
  MarkChosen("sheet.txt");
  EXPECT_EQ(ReadFile(Path("已批阅sheet.txt")), "an earlier pupil's work");
  EXPECT_EQ(ReadFile(Path("sheet.txt")), G("你的答案全部正确！\r\n") + sheet);
  EXPECT_EQ(LastOpenedPath(), "");
  // Marking it again stops at the report line.
  EXPECT_EQ(MarkFile("sheet.txt").outcome, MarkOutcome::kUnrecognisedQuestion);
  EXPECT_EQ(Status(), "无法识别题目");
}

TEST_F(MarkingTest, MarkedSheetStaysInItsOwnFolder) {
  ASSERT_EQ(mkdir(Path("class").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0755), 0);
  const Text sheet = FiveQuestions({"B", "A", "C", "D", "B"});
  WriteFile(Path("class/sheet.txt"), sheet);
  ASSERT_EQ(chdir(Path("elsewhere").c_str()), 0);
  const MarkResult r = MarkFile("class/sheet.txt");
  EXPECT_EQ(r.outcome, MarkOutcome::kMarked);
  EXPECT_EQ(ReadFile(Path("class/已批阅sheet.txt")), G("你的答案全部正确！\r\n") + sheet);
  EXPECT_FALSE(Exists(Path("class/sheet.txt")));
  EXPECT_FALSE(Exists(Path("elsewhere/已批阅sheet.txt")));
  // A relative path works as well.
  WriteFile(Path("class/two.txt"), sheet);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  const MarkingSettings settings = ReadMarkingSettings(fields_);
  EXPECT_EQ(
      MarkSheetFile(fields_, MarkingBankFor(CurrentBank(), settings), settings, G("class/two.txt"))
          .marked_path,
      G("class/已批阅two.txt"));
  EXPECT_TRUE(Exists(Path("class/已批阅two.txt")));
}

TEST_F(MarkingTest, SymbolicLinkIsReplacedAndItsTargetKept) {
  const Text sheet = FiveQuestions({"B", "A", "C", "D", "B"});
  WriteFile(Path("real.txt"), sheet);
  ASSERT_EQ(symlink("real.txt", Path("link.txt").c_str()), 0);
  EXPECT_EQ(MarkFile("link.txt").outcome, MarkOutcome::kMarked);
  EXPECT_EQ(ReadFile(Path("real.txt")), sheet);
  struct stat st {};
  ASSERT_EQ(lstat(Path("已批阅link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(Path("已批阅link.txt")), G("你的答案全部正确！\r\n") + sheet);
  EXPECT_FALSE(Exists(Path("link.txt")));
}

TEST_F(MarkingTest, SheetGoneBeforeTheReportChangesNothing) {
  const MarkingSettings settings = ReadMarkingSettings(fields_);
  AnsweredSheet sheet = SheetFromText(FiveQuestions({"B", "A", "C", "D", "B"}));
  sheet.chosen = true;
  sheet.path = GbkPath("gone.txt");
  const MarkResult r = MarkSheet(fields_, MarkingBankFor(CurrentBank(), settings), settings, sheet);
  EXPECT_EQ(r.outcome, MarkOutcome::kNotReopened);
  EXPECT_TRUE(ListFolder().empty());
}

TEST_F(MarkingTest, ANewBankOrSeparatorIsUsedAtOnce) {
  WriteFile(Path("a.txt"), FiveQuestions({"B", "A", "C", "D", "B"}));
  EXPECT_EQ(MarkFile("a.txt").verdict.wrong, std::vector<int32_t>{});
  // The same questions with other correct answers.
  LoadBank(
      "水的化学式是?//CO2//H2O//O2//NaCl\r\n"
      "中国的首都是?//北京//上海//南京//西安\r\n"
      "一年有几个月?//12//10//11//13\r\n"
      "光速约为每秒多少?//30万公里//3万公里//300公里//3000公里\r\n"
      "地球是第几颗行星?//3//1//2//4\r\n");
  WriteFile(Path("b.txt"), FiveQuestions({"B", "A", "C", "D", "B"}));
  EXPECT_EQ(MarkFile("b.txt").verdict.wrong, std::vector<int32_t>{1});
  // The same bank split by another separator.
  LoadBank("水的化学式是?##CO2##H2O##O2##NaCl\r\n");
  fields_.SetUtf8(field::题库分隔符, "##");
  WriteFile(Path("c.txt"), SheetText({{"水的化学式是?", {"CO2", "H2O", "NaCl", "O2"}, "A"}}));
  const MarkResult c = MarkFile("c.txt");
  EXPECT_EQ(c.outcome, MarkOutcome::kMarked);
  EXPECT_TRUE(c.verdict.wrong.empty());
}

TEST_F(MarkingTest, TwoRunsAtOnceBothEndRight) {
  const Text one = FiveQuestions({"B", "A", "C", "D", "B"});
  const Text two = FiveQuestions({"B", "B", "C", "D", "B"});
  WriteFile(Path("one.txt"), one);
  WriteFile(Path("two.txt"), two);
  testing::FakeDesktop d1, d2;
  d1.QueueChoice(GbkPath("one.txt"));
  d2.QueueChoice(GbkPath("two.txt"));
  std::thread t1([&] { MarkAnsweredSheet(fields_, d1); });
  std::thread t2([&] { MarkAnsweredSheet(fields_, d2); });
  t1.join();
  t2.join();
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"已批阅one.txt", "已批阅two.txt"}));
  EXPECT_EQ(ReadFile(Path("已批阅one.txt")), G("你的答案全部正确！\r\n") + one);
  EXPECT_EQ(ReadFile(Path("已批阅two.txt")), G("你的答案:2:B,\r\n正确答案:2:A,\r\n") + two);
}

// The indexed marking gives what the linear search of the working bank
// gives, on banks full of repeated questions in several forms.
// A sheet that could not be written says why after its own text, when the
// system gave a reason; the other failures keep their text alone.
TEST(MarkFailureTextTest, TheSystemsReasonFollowsTheText) {
  const struct {
    MarkOutcome outcome;
    std::string failure;
    std::string want;  // UTF-8
  } cases[] = {
      {MarkOutcome::kWriteFailed, "No space left on device",
       ":批阅结果无法写入,文件未改动：No space left on device"},
      {MarkOutcome::kWriteFailed, "", ":批阅结果无法写入,文件未改动"},
      {MarkOutcome::kNotReopened, "权限不够", ":无法打开并写入,未批阅：权限不够"},
      {MarkOutcome::kChanged, "", ":批阅期间文件被改动或替换,未批阅"},
  };
  for (const auto& c : cases) {
    MarkResult result;
    result.outcome = c.outcome;
    result.failure = c.failure;
    EXPECT_EQ(MarkFailureText(result), std::optional<Text>(G(c.want))) << c.want;
  }
}

TEST(MarkingEquivalence, IndexedEqualsLinearSearch) {
  std::mt19937 rng(20240607);
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
  };
  const std::vector<std::string> questions = {"q1", "Q1", "ｑ１", "f(x)", "F(X)", "天",
                                              "地", "人", "1:2",  "ｑ2",  "q2",   "空"};
  const std::vector<std::string> answers = {"a", "A", "ａ", "b", "北京", "c", "x y", "", "d"};
  const std::vector<std::string> typed = {"A", "B", "C", "D", "E", "b", "ｃ", "", " A ", "1", "2"};
  struct Setting {
    const char* labels;
    const char* codes;
    size_t fields;
  };
  const Setting settings_list[] = {
      {"A:,B:,C:,D:", "A,B,C,D", 4},      {"A:,B:,C:", "A,B,C", 3},
      {"A:,B:,C:,D:,E:", "A,B,C,D,E", 5}, {"A:,B:,C:,D:", "A,B", 4},
      {"一:,二:,三:,四:", "1,2,3,4", 4},  {"A:,B:,C:,D:", "a,,C,D", 4}};
  int marked = 0, unrecognised = 0, with_wrong = 0;
  for (const Setting& st : settings_list) {
    for (int round = 0; round < 8; ++round) {
      std::string bank_text;
      const int lines = 20 + round * 15;
      for (int i = 0; i < lines; ++i) {
        bank_text += pick(questions);
        for (size_t f = 0; f < st.fields; ++f) bank_text += "//" + pick(answers);
        bank_text += "//end\r\n";  // an empty last option still counts as a field
      }
      const auto bank = std::make_shared<const BankSnapshot>(G(bank_text));
      MarkingSettings s;
      s.separator = "//";
      s.labels = SplitText(G(st.labels), ",");
      s.codes = SplitText(G(st.codes), ",");
      const MarkingBank indexed = MarkingBankFor(bank, s);
      ASSERT_TRUE(indexed.Valid());
      for (int sheet_no = 0; sheet_no < 40; ++sheet_no) {
        std::string text;
        const int count = 1 + sheet_no % 12;
        for (int k = 1; k <= count; ++k) {
          const bool unknown = std::uniform_int_distribution<int>(0, 40)(rng) == 0;
          text += std::to_string(k) + ":" + (unknown ? std::string("无") : pick(questions)) + "(" +
                  pick(typed) + ")\r\n";
          for (const Text& label : s.labels) text += U(label) + pick(answers) + "  ";
          text += "\r\n";
        }
        const AnsweredSheet sheet = SheetFromText(G(text));
        AnsweredSheet copy = sheet;
        const SheetVerdict got = JudgeSheet(indexed, s, "(", ")", copy);
        AnsweredSheet reference = sheet;
        const SheetVerdict want = testing::LinearJudge(*bank, s, "(", ")", reference);
        ASSERT_EQ(got.unrecognised, want.unrecognised) << text;
        ASSERT_EQ(got.unrecognised_answer, want.unrecognised_answer) << text;
        ASSERT_EQ(got.wrong, want.wrong) << text;
        ASSERT_EQ(got.report.pupil, want.report.pupil) << text;
        ASSERT_EQ(got.report.correct, want.report.correct) << text;
        (got.unrecognised ? unrecognised : marked) += 1;
        with_wrong += got.wrong.size() > 1 ? 1 : 0;
      }
    }
  }
  // Every kind of outcome was met often.
  EXPECT_GT(marked, 200) << marked;
  EXPECT_GT(unrecognised, 200) << unrecognised;
  EXPECT_GT(with_wrong, 100) << with_wrong;
}

}  // namespace
}  // namespace xiti
