// SPDX-License-Identifier: Apache-2.0
#include "generate/sheets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "bank/bank.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/shuffled_draw.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

constexpr const char* kBank =
    "美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕\r\n"
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n"
    "一年有几个月?//12//10//11//13\r\n"
    "地球是第几颗行星?//3//1//2//4//多余的字段\r\n";

class SheetsTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    LoadBank(kBank);
    fields_.SetUtf8(field::抽提数编辑框, "5");
  }

  static void LoadBank(std::string_view utf8) {
    ReplaceBank(std::make_shared<const BankSnapshot>(G(utf8)));
  }

  std::string Sheet(int n) { return ReadFile(Path(U(SheetFileName(n)))); }
  std::vector<std::string> SheetLines(int n) {
    std::vector<std::string> out;
    for (const Text& l : SplitText(Sheet(n), "\r\n")) out.push_back(U(l));
    return out;
  }

  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_{1000};
};

TEST_F(SheetsTest, SheetBytesForAFixedClock) {
  // The draws the writer makes: the question order, then each question's
  // option order.
  SetReseedOffset(0);
  const IntList order = ShuffledDraw(Sequence(1, 5), false, desktop_.clock());
  std::string want;
  const std::vector<std::string> labels = {"A:", "B:", "C:", "D:"};
  for (int i = 0; i < 5; ++i) {
    const TextList f = SplitText(CurrentBank()->Line(static_cast<size_t>(order[i])), "//");
    const IntList options = ShuffledDraw(Sequence(2, 5), true, desktop_.clock());
    want += std::to_string(i + 1) + ":" + U(f[0]) + "()\r\n";
    for (int j = 0; j < 4; ++j) want += labels[j] + U(f[options[j] - 1]) + "  ";
    want += "\r\n";
  }

  SetReseedOffset(0);
  GenerateSheets(fields_, desktop_);
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"打乱的习题[1].txt"});
  EXPECT_EQ(Sheet(1), G(want));
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "生成完毕1");
  EXPECT_EQ(desktop_.opened(), std::vector<Text>{GbkPath("打乱的习题[1].txt")});
}

// A question with fewer options than labels shows them behind the first
// labels, shuffled like any others, and its record holds just those.
TEST_F(SheetsTest, FewerOptionsThanLabels) {
  LoadBank("水的化学式是?//H2O//CO2//O2\r\n地球绕太阳公转吗?//是//否\r\nq//a//b//c//d\r\n");
  fields_.SetUtf8(field::抽提数编辑框, "3");
  SetReseedOffset(0);
  const IntList order = ShuffledDraw(Sequence(1, 3), false, desktop_.clock());
  std::string want;
  std::vector<size_t> option_counts;
  const std::vector<std::string> labels = {"A:", "B:", "C:", "D:"};
  for (int i = 0; i < 3; ++i) {
    const TextList f = SplitText(CurrentBank()->Line(static_cast<size_t>(order[i])), "//");
    const int32_t k = static_cast<int32_t>(f.size()) - 1;
    const IntList options = ShuffledDraw(Sequence(2, k + 1), true, desktop_.clock());
    want += std::to_string(i + 1) + ":" + U(f[0]) + "()\r\n";
    for (int j = 0; j < k; ++j)
      want += labels[static_cast<size_t>(j)] + U(f[options[j] - 1]) + "  ";
    want += "\r\n";
    option_counts.push_back(static_cast<size_t>(k));
  }

  SetReseedOffset(0);
  RecordingChoice recording{false, {}, true};
  const GenerationResult result = GenerateRecordedSheetsIn(fields_, desktop_, Text(), recording);
  EXPECT_EQ(result.written, 1);
  EXPECT_EQ(Sheet(1), G(want));
  ASSERT_TRUE(result.run);
  ASSERT_EQ(result.run->sheets.size(), 1u);
  std::vector<size_t> recorded;
  for (const RecordedQuestion& q : result.run->sheets[0].questions) {
    recorded.push_back(q.options.size());
  }
  EXPECT_EQ(recorded, option_counts);
}

TEST_F(SheetsTest, EveryQuestionOnceWithItsOptionsShuffled) {
  fields_.SetUtf8(field::生成数编辑框, "3");
  GenerateSheets(fields_, desktop_);
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "生成完毕3");
  EXPECT_EQ(desktop_.opened().size(), 3u);
  const TextList bank = SplitText(G(kBank), "\r\n");
  for (int n = 1; n <= 3; ++n) {
    const std::vector<std::string> lines = SheetLines(n);
    ASSERT_EQ(lines.size(), 10u);
    std::set<std::string> questions;
    for (size_t k = 0; k < 5; ++k) {
      const std::string& q = lines[2 * k];
      const std::string prefix = std::to_string(k + 1) + ":";
      ASSERT_EQ(q.substr(0, prefix.size()), prefix);
      ASSERT_EQ(q.substr(q.size() - 2), "()");
      const std::string question = q.substr(prefix.size(), q.size() - prefix.size() - 2);
      questions.insert(question);
      // The options are the bank line's fields 2 to 5, each once, behind the
      // labels in order, each followed by two blanks.
      const auto line = std::find_if(bank.begin(), bank.end(), [&](const Text& b) {
        return U(SplitText(b, "//")[0]) == question;
      });
      ASSERT_NE(line, bank.end()) << question;
      const TextList f = SplitText(*line, "//");
      std::vector<std::string> shown, want;
      std::string rest = lines[2 * k + 1];
      for (const char* label : {"A:", "B:", "C:", "D:"}) {
        ASSERT_EQ(rest.substr(0, 2), label) << lines[2 * k + 1];
        const size_t end = rest.find("  ");
        shown.push_back(rest.substr(2, end - 2));
        rest = rest.substr(end + 2);
      }
      EXPECT_EQ(rest, "");
      for (int p = 1; p <= 4; ++p) want.push_back(U(f[p]));
      std::sort(shown.begin(), shown.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(shown, want);
    }
    EXPECT_EQ(questions.size(), 5u);
  }
}

TEST_F(SheetsTest, SheetCountField) {
  const struct {
    const char* typed;
    const char* field_after;
    size_t sheets;
  } cases[] = {
      {"", "1", 1},    {"0", "1", 1},   {"2", "2", 2}, {"２", "２", 2},
      {"00", "00", 0}, {"-1", "-1", 0}, {"x", "x", 0},
  };
  for (const auto& c : cases) {
    for (const std::string& name : ListFolder()) unlink(Path(name).c_str());
    fields_.SetUtf8(field::生成数编辑框, c.typed);
    fields_.SetUtf8(field::提示编辑框, "before");
    GenerateSheets(fields_, desktop_);
    EXPECT_EQ(fields_.Utf8(field::生成数编辑框), c.field_after) << c.typed;
    EXPECT_EQ(ListFolder().size(), c.sheets) << c.typed;
    EXPECT_EQ(fields_.Utf8(field::提示编辑框),
              c.sheets ? "生成完毕" + std::to_string(c.sheets) : "before")
        << c.typed;
  }
}

TEST_F(SheetsTest, QuestionCountField) {
  const struct {
    const char* typed;
    size_t questions;  // 0: no sheet
  } cases[] = {{"3", 3}, {"5", 5}, {"1", 1}, {"6", 5}, {"99999", 5}, {"0", 0}, {"-2", 0}, {"", 0}};
  for (const auto& c : cases) {
    for (const std::string& name : ListFolder()) unlink(Path(name).c_str());
    fields_.SetUtf8(field::抽提数编辑框, c.typed);
    GenerateSheets(fields_, desktop_);
    if (c.questions == 0) {
      EXPECT_TRUE(ListFolder().empty()) << c.typed;
      EXPECT_EQ(fields_.Utf8(field::提示编辑框), "未导入题库") << c.typed;
      continue;
    }
    const std::vector<std::string> lines = SheetLines(1);
    ASSERT_EQ(lines.size(), 2 * c.questions) << c.typed;
    std::set<std::string> distinct;
    for (size_t k = 0; k < c.questions; ++k) distinct.insert(lines[2 * k].substr(2));
    EXPECT_EQ(distinct.size(), c.questions) << c.typed;
  }
}

TEST_F(SheetsTest, LabelsWrappersAndSeparators) {
  const struct {
    const char* bank;
    const char* labels;
    const char* left;
    const char* right;
    const char* question_line;  // of the one-line bank
    size_t options;
  } cases[] = {
      // Two labels show two options, drawn from fields 2 and 3 only.
      {"q//r//w1//w2//w3\r\n", "A:,B:", "(", ")", "1:q()", 2},
      {"q//r//w1//w2//w3\r\n", "A:,B:,C:,D:,", "(", ")", "1:q()", 4},
      {"q//r//w1//w2//w3\r\n", "", "(", ")", "1:q()", 0},
      {"q//r//w1//w2//w3\r\n", "A:,B:,C:,D:", "", "", "1:q", 4},
      {"//r//w1//w2//w3\r\n", "A:,B:,C:,D:", "(", ")", "1:()", 4},
      {"q//r//w1//w2//w3\r\n", "一:,二:,三:,四:", "{", "}", "1:q{}", 4},
  };
  for (const auto& c : cases) {
    LoadBank(c.bank);
    fields_.SetUtf8(field::抽提数编辑框, "1");
    fields_.SetUtf8(field::题标编辑框, c.labels);
    fields_.SetUtf8(field::左包裹答案符号, c.left);
    fields_.SetUtf8(field::右包裹答案符号, c.right);
    GenerateSheets(fields_, desktop_);
    const std::vector<std::string> lines = SheetLines(1);
    ASSERT_EQ(lines.size(), 2u) << c.labels;
    EXPECT_EQ(lines[0], c.question_line) << c.labels;
    EXPECT_EQ(Sheet(1), G(c.question_line + std::string("\r\n") + lines[1] + "\r\n"));
    if (c.options == 0) {
      EXPECT_EQ(lines[1], "");  // an empty options line
      continue;
    }
    const TextList labels = SplitText(G(c.labels), ",");
    std::multiset<std::string> shown;
    std::string rest = lines[1];
    for (size_t j = 0; j < c.options; ++j) {
      const std::string label = U(labels[j]);
      ASSERT_EQ(rest.substr(0, label.size()), label);
      const size_t end = rest.find("  ");
      shown.insert(rest.substr(label.size(), end - label.size()));
      rest = rest.substr(end + 2);
    }
    EXPECT_EQ(rest, "");
    const std::multiset<std::string> fields2to5 = {"r", "w1", "w2", "w3"};
    const std::multiset<std::string> fields2to3 = {"r", "w1"};
    EXPECT_EQ(shown, c.options == 2 ? fields2to3 : fields2to5) << c.labels;
  }
}

TEST_F(SheetsTest, NoBankLoadsOneInstead) {
  ReplaceBank(nullptr);
  GenerateSheets(fields_, desktop_);
  EXPECT_TRUE(ListFolder().empty());
  EXPECT_EQ(desktop_.prompts(), std::vector<Text>{G("生成,核对习题答案使用.取消为默认题库.")});
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "已导入默认");
  // The question count is now the bank's line count; the next click writes.
  EXPECT_EQ(fields_.GetFieldText(field::抽提数编辑框),
            NumberToText(static_cast<int32_t>(CurrentBank()->Count())));
  GenerateSheets(fields_, desktop_);
  EXPECT_EQ(SheetLines(1).size(), 2 * CurrentBank()->Count());
}

TEST_F(SheetsTest, InvalidSelectionStopsBeforeTheSheet) {
  LoadBank("q//a\r\nr//a\r\n");
  fields_.SetUtf8(field::抽提数编辑框, "2");
  GenerateSheets(fields_, desktop_);
  EXPECT_TRUE(ListFolder().empty());
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "题库错误");
  const std::string area = fields_.Utf8(field::样本编辑框);
  EXPECT_TRUE(area.ends_with("\r\n无法分割,错误位置:q//a") ||
              area.ends_with("\r\n无法分割,错误位置:r//a"))
      << area;
  EXPECT_TRUE(desktop_.opened().empty());
}

TEST_F(SheetsTest, ANameThatIsNoSheetStopsTheRunBeforeAnyWrite) {
  // Sheet 2's name is taken by a folder: every name is checked first, so
  // not even sheet 1 is written.
  ASSERT_EQ(mkdir(Path("打乱的习题[2].txt").c_str(), 0755), 0);
  fields_.SetUtf8(field::生成数编辑框, "3");
  EXPECT_EQ(GenerateSheetsIn(fields_, desktop_, CurrentDirectory()), 0);
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "未生成习题");
  EXPECT_TRUE(desktop_.opened().empty());
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"打乱的习题[2].txt"}));
}

TEST_F(SheetsTest, ASheetThatCannotBeWrittenIsSaidWithItsNameAndWhy) {
  // The folder went away after it was chosen.
  fields_.SetUtf8(field::生成数编辑框, "2");
  fields_.SetUtf8(field::样本编辑框, "");
  EXPECT_EQ(GenerateSheetsIn(fields_, desktop_, GbkPath("gone/")), 0);
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "未生成习题");
  EXPECT_EQ(fields_.Utf8(field::样本编辑框),
            Path("gone/打乱的习题[1].txt") + ":无法写入,文件夹不存在或不能写入,生成已停止");
  EXPECT_TRUE(desktop_.opened().empty());
  EXPECT_TRUE(ListFolder().empty());
}

TEST_F(SheetsTest, OlderSheetIsReplacedWhole) {
  WriteFile(Path("打乱的习题[1].txt"), std::string(100000, 'x'));
  fields_.SetUtf8(field::抽提数编辑框, "1");
  GenerateSheets(fields_, desktop_);
  EXPECT_EQ(SheetLines(1).size(), 2u);
  EXPECT_EQ(Sheet(1).find('x'), std::string::npos);
  // Into another folder, named there.
  ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
  EXPECT_EQ(GenerateSheetsIn(fields_, desktop_, GbkPath("out/")), 1);
  EXPECT_TRUE(Exists(Path("out/打乱的习题[1].txt")));
  EXPECT_EQ(desktop_.opened().back(), GbkPath("out/打乱的习题[1].txt"));
}

}  // namespace
}  // namespace xiti
