// SPDX-License-Identifier: Apache-2.0
// Sheets written by the generator, answered by a pupil who knows the bank,
// and marked: the whole way through, with the real files.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bank/bank.h"
#include "bank/presets.h"
#include "generate/sheets.h"
#include "marking/marking.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// Fills in every answer of a generated sheet: the code of the label in front
// of the bank's correct option, or for the questions in wrong the code of the
// next label. Gives the answered sheet and the report marking must write.
struct Answered {
  Text sheet;
  Text report;
};

Answered AnswerSheet(const Text& sheet, const BankSnapshot& bank, Fields& fields,
                     const std::set<int>& wrong) {
  const Text separator = fields.GetFieldText(field::题库分隔符);
  const TextList labels = SplitText(fields.GetFieldText(field::题标编辑框), ",");
  const TextList codes = SplitText(fields.GetFieldText(field::填写格式编辑框), ",");
  const Text left = fields.GetFieldText(field::左包裹答案符号);
  const Text right = fields.GetFieldText(field::右包裹答案符号);
  std::map<Text, Text> correct_of;
  for (std::string_view line : bank.Lines()) {
    const TextList f = SplitText(line, separator);
    correct_of.emplace(f[0], f[1]);
  }
  const TextList lines = SplitText(sheet, "\r\n");
  Answered out;
  Text pupil, correct;
  for (size_t k = 1; 2 * k <= lines.size(); ++k) {
    const Text& q = lines[2 * k - 2];
    const Text prefix = NumberToText(static_cast<int32_t>(k)) + ":";
    const Text question =
        q.substr(prefix.size(), q.size() - prefix.size() - left.size() - right.size());
    // The options line, label by label.
    const Text& o = lines[2 * k - 1];
    size_t at = 0, right_label = labels.size();
    for (size_t j = 0; j < labels.size(); ++j) {
      EXPECT_EQ(o.compare(at, labels[j].size(), labels[j]), 0) << U(o);
      at += labels[j].size();
      const size_t end = j + 1 < labels.size() ? o.find("  " + labels[j + 1], at) : o.size() - 2;
      if (o.substr(at, end - at) == correct_of.at(question)) right_label = j;
      at = end + 2;
    }
    EXPECT_LT(right_label, labels.size()) << U(q);
    if (right_label >= labels.size()) return out;
    Text code = codes[right_label];
    if (wrong.count(static_cast<int>(k))) {
      code = codes[(right_label + 1) % labels.size()];
      pupil += Concat(NumberToText(static_cast<int32_t>(k)), ":", code, ",");
      correct += Concat(NumberToText(static_cast<int32_t>(k)), ":", codes[right_label], ",");
    }
    out.sheet += Concat(prefix, question, left, code, right, "\r\n", o, "\r\n");
  }
  out.report = pupil.empty() ? G("你的答案全部正确！\r\n")
                             : Concat(G("你的答案:"), pupil, G("\r\n正确答案:"), correct, "\r\n");
  return out;
}

class RoundTripTest : public testing::TempFolderTest {
 protected:
  // Generates one sheet of the whole loaded bank, answers it and marks it
  // through the window's actions; checks the marked file.
  void GenerateAnswerMark(const std::set<int>& wrong) {
    const BankPtr bank = CurrentBank();
    fields_.SetFieldText(field::抽提数编辑框, NumberToText(static_cast<int32_t>(bank->Count())));
    GenerateSheets(fields_, desktop_);
    ASSERT_EQ(fields_.Utf8(field::提示编辑框), "生成完毕1");
    const std::string name = "打乱的习题[1].txt";
    const Answered a = AnswerSheet(ReadFile(Path(name)), *bank, fields_, wrong);
    ASSERT_FALSE(a.sheet.empty());
    WriteFile(Path(name), a.sheet);
    desktop_.QueueChoice(GbkPath(name));
    MarkAnsweredSheet(fields_, desktop_);
    EXPECT_EQ(fields_.Utf8(field::提示编辑框), "生成完毕1") << fields_.Utf8(field::样本编辑框);
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"已批阅" + name});
    EXPECT_EQ(ReadFile(Path("已批阅" + name)), a.report + a.sheet);
    Remove(Path("已批阅" + name));
  }

  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_;
};

TEST_F(RoundTripTest, EveryPresetOnTheBuiltInBank) {
  ReplaceBank(std::make_shared<const BankSnapshot>(BytesToText(DefaultBankBytes())));
  for (int preset : {1, 2, 3}) {
    SCOPED_TRACE(preset);
    ApplyStylePreset(fields_, preset);
    GenerateAnswerMark({});
    const int count = static_cast<int>(CurrentBank()->Count());
    GenerateAnswerMark({1, count / 2 + 1, count});
  }
}

TEST_F(RoundTripTest, ThousandsOfLinesInManyForms) {
  // Lower-case and full-width letters, brackets and colons in the questions
  // and options, as teachers type them.
  std::string bank;
  const int kLines = 3000;
  for (int i = 1; i <= kLines; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        bank += "第" + n + "题: f(x)=x+" + n + " 的值是?//" + n + "//a" + n + "//b" + n + "//c" + n;
        break;
      case 1:
        bank += "ｗｈａｔ ｉｓ " + n + "（单位）?//ｍｅｔｅｒ " + n + "//km " + n + "//cm " + n +
                "//mm " + n;
        break;
      case 2:
        bank += "哪个城市" + n + "?//北京" + n + "//上海" + n + "//南京" + n + "//西安" + n + "//";
        break;
      default:
        bank += "Which " + n + "?//yes " + n + "//no " + n + "//Maybe " + n + "//never " + n +
                "//extra";
        break;
    }
    bank += "\r\n";
  }
  ReplaceBank(std::make_shared<const BankSnapshot>(G(bank)));
  GenerateAnswerMark({});
  GenerateAnswerMark({2, 3, 500, 2999});
}

}  // namespace
}  // namespace xiti
