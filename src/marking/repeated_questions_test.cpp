// SPDX-License-Identifier: Apache-2.0
// Banks that repeat one question many times: marking stays linear in the
// copies, and gives what a line-by-line walk of the bank gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bank/bank.h"
#include "linear_marking.h"
#include "marking/marking.h"
#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

// copies of one question, every hundredth with another correct answer, and
// a sheet that asks it asked times, answered right and wrong.
struct Repeated {
  BankPtr bank;
  Text sheet;
};

Repeated RepeatedQuestion(int copies, int asked) {
  std::string bank;
  for (int i = 0; i < copies; ++i) {
    bank += i % 100 == 99 ? "水的化学式是?//CO2//H2O//O2//NaCl\r\n"
                          : "水的化学式是?//H2O//CO2//O2//NaCl\r\n";
  }
  std::string sheet;
  for (int k = 1; k <= asked; ++k) {
    sheet += std::to_string(k) + ":水的化学式是?(" + (k % 3 ? "A" : "B") +
             ")\r\nA:H2O  B:CO2  C:NaCl  D:O2  \r\n";
  }
  return {std::make_shared<const BankSnapshot>(G(bank)), G(sheet)};
}

TEST(RepeatedQuestionsTest, SameVerdictAsAWalkOverTheBank) {
  const Repeated r = RepeatedQuestion(2000, 300);
  testing::MemoryFields fields;
  const MarkingSettings settings = ReadMarkingSettings(fields);
  AnsweredSheet indexed = SheetFromText(r.sheet);
  const SheetVerdict v = JudgeSheet(MarkingBankFor(r.bank, settings), settings, "(", ")", indexed);
  AnsweredSheet walked = SheetFromText(r.sheet);
  const SheetVerdict want = testing::LinearJudge(*r.bank, settings, "(", ")", walked);
  EXPECT_EQ(v.unrecognised, want.unrecognised);
  EXPECT_EQ(v.wrong, want.wrong);
  EXPECT_EQ(v.report.pupil, want.report.pupil);
  EXPECT_EQ(v.report.correct, want.report.correct);
  EXPECT_FALSE(v.wrong.empty());
}

TEST(RepeatedQuestionsTest, CandidatesGrowWithCopiesPlusQuestionsNotTheirProduct) {
  constexpr int kCopies = 20000;
  constexpr int kAsked = 2000;
  const Repeated r = RepeatedQuestion(kCopies, kAsked);
  testing::MemoryFields fields;
  const MarkingSettings settings = ReadMarkingSettings(fields);
  AnsweredSheet sheet = SheetFromText(r.sheet);
  const SheetVerdict v = JudgeSheet(MarkingBankFor(r.bank, settings), settings, "(", ")", sheet);
  EXPECT_EQ(v.unrecognised, 0);
  EXPECT_FALSE(v.wrong.empty());
  // A walk per question would look at 40 million lines.
  EXPECT_LE(v.candidates_examined, kCopies + 2 * kAsked);
}

}  // namespace
}  // namespace xiti
