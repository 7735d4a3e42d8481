// SPDX-License-Identifier: Apache-2.0
// Sheets drawn from an earlier edition of the built-in bank: written by the
// generator from the retired lines, answered, and marked while the current
// built-in bank is loaded, with the real files.
#include "marking/retired_questions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "generate/sheets.h"
#include "marking/marking.h"
#include "test_support.h"
#include "toolkit/dialogs.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

BankPtr Snapshot(std::string_view bytes) {
  return std::make_shared<const BankSnapshot>(Text(bytes));
}

TEST(RetiredQuestionsTest, OnlyTheBuiltInBankItself) {
  const std::string_view builtin = DefaultBankBytes();
  const size_t last_line = builtin.rfind("\r\n", builtin.size() - 3) + 2;
  const struct {
    const char* what;
    Text bytes;
    bool builtin;
  } cases[] = {
      {"the built-in bank", Text(builtin), true},
      {"without its last line", Text(builtin.substr(0, last_line)), false},
      {"with a line more", Concat(builtin, G("新题?//甲//乙//丙//丁\r\n")), false},
      {"with its last byte changed", Concat(builtin.substr(0, builtin.size() - 3), "X\r\n"), false},
      {"the retired lines", Text(RetiredBankBytes()), false},
      {"an empty bank", Text(), false},
  };
  for (const auto& c : cases) {
    const BankPtr bank = Snapshot(c.bytes);
    EXPECT_EQ(IsBuiltInBank(*bank), c.builtin) << c.what;
    EXPECT_EQ(RetiredQuestionsFor(*bank) != nullptr, c.builtin) << c.what;
  }
  // One snapshot for every run, so that its index is shared.
  EXPECT_EQ(RetiredQuestionsFor(*Snapshot(builtin)), RetiredQuestionsFor(*Snapshot(builtin)));
}

class RetiredSheetTest : public testing::TempFolderTest {
 protected:
  const std::string name_ = "打乱的习题[1].txt";

  // Writes one sheet holding every retired question, as the generator did
  // when those lines were in the built-in bank.
  void GenerateFromRetiredLines() {
    const BankPtr retired = Snapshot(RetiredBankBytes());
    ASSERT_GT(retired->Count(), 0u);
    ReplaceBank(retired);
    fields_.SetFieldText(field::抽提数编辑框, NumberToText(static_cast<int32_t>(retired->Count())));
    // Sheets of an earlier edition were made before records were kept.
    GenerateSheetsIn(fields_, desktop_, Text());
    ASSERT_EQ(fields_.Utf8(field::提示编辑框), "生成完毕1");
    for (std::string_view line : retired->Lines()) {
      const TextList f = SplitText(line, "//");
      correct_of_.emplace(f[0], f[1]);
    }
  }

  // Answers question k with the code of the correct option, or for the
  // questions in wrong with the next code; returns the report marking owes.
  std::string Answer(const std::set<int>& wrong) {
    const TextList labels = SplitText(G("A:,B:,C:,D:"), ",");
    const TextList lines = SplitText(ReadFile(Path(name_)), "\r\n");
    Text sheet;
    std::string pupil, correct;
    for (size_t k = 1; 2 * k <= lines.size(); ++k) {
      const Text& q = lines[2 * k - 2];
      const Text& o = lines[2 * k - 1];
      const Text prefix = NumberToText(static_cast<int32_t>(k)) + ":";
      const Text question = q.substr(prefix.size(), q.size() - prefix.size() - 2);
      int right = -1;
      for (int j = 0; j < 4; ++j) {
        if (TextBetween(o, labels[j], "  ") == correct_of_.at(question)) right = j;
      }
      EXPECT_GE(right, 0) << U(q);
      int code = right;
      if (wrong.count(static_cast<int>(k))) {
        code = (right + 1) % 4;
        pupil += std::to_string(k) + ":" + char('A' + code) + ",";
        correct += std::to_string(k) + ":" + char('A' + right) + ",";
      }
      sheet += Concat(prefix, question, "(", Text(1, char('A' + code)), ")\r\n", o, "\r\n");
    }
    WriteFile(Path(name_), sheet);
    return pupil.empty() ? "你的答案全部正确！\r\n"
                         : "你的答案:" + pupil + "\r\n正确答案:" + correct + "\r\n";
  }

  std::map<Text, Text> correct_of_;
  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_;
};

TEST_F(RetiredSheetTest, MarkedWhileTheBuiltInBankIsLoaded) {
  GenerateFromRetiredLines();
  for (const std::set<int>& wrong : {std::set<int>{}, std::set<int>{2, 40}}) {
    const std::string answered = U(ReadFile(Path(name_)));
    const std::string report = Answer(wrong);
    const std::string sheet = ReadFile(Path(name_));
    LoadDefaultBank(fields_);
    desktop_.QueueChoice(GbkPath(name_));
    MarkAnsweredSheet(fields_, desktop_);
    EXPECT_EQ(fields_.Utf8(field::提示编辑框), "已导入默认") << fields_.Utf8(field::样本编辑框);
    ASSERT_EQ(ListFolder(), std::vector<std::string>{"已批阅" + name_});
    EXPECT_EQ(ReadFile(Path("已批阅" + name_)), G(report) + sheet);
    Rename(Path("已批阅" + name_), Path(name_));
    WriteFile(Path(name_), G(answered));
  }
}

TEST_F(RetiredSheetTest, NotRecognisedWithAnotherBankLoaded) {
  GenerateFromRetiredLines();
  Answer({});
  // The built-in bank as a teacher might have edited it: one question more.
  ReplaceBank(Snapshot(Concat(DefaultBankBytes(), G("新题?//甲//乙//丙//丁\r\n"))));
  desktop_.QueueChoice(GbkPath(name_));
  MarkAnsweredSheet(fields_, desktop_);
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "无法识别答案");
  EXPECT_EQ(ListFolder(), std::vector<std::string>{name_});
}

}  // namespace
}  // namespace xiti
