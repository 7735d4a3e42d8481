// SPDX-License-Identifier: Apache-2.0
#include "marking/class_summary.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

TEST(ClassSummary, PercentText) {
  const struct {
    int32_t part, whole;
    const char* expected;
  } cases[] = {
      {3, 3, "100"},
      {2, 3, "66.7"},
      {1, 3, "33.3"},
      {0, 7, "0"},
      {1, 8, "12.5"},
      {1, 6, "16.7"},
      {29, 30, "96.7"},
      {1, 2000, "0.1"},
      {1, 2001, "0"},
      {2147483647, 2147483647, "100"},
      // No question, no score.
      {0, 0, ""},
      {3, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentText(c.part, c.whole), c.expected) << c.part << "/" << c.whole;
  }
}

// Each question's comparable text and whether it was right come with the
// verdict of a sheet that was recognised throughout.
TEST(ClassSummary, VerdictHoldsEachQuestionsOutcome) {
  MarkingSettings settings;
  settings.separator = "//";
  settings.labels = SplitText("A:,B:,C:,D:", ",");
  settings.codes = SplitText("A,B,C,D", ",");
  // Two lines ask "Q": a right answer by the first is still checked against
  // the second, which has another correct option.
  const auto bank = std::make_shared<const BankSnapshot>(
      G("水的化学式是?//H2O//CO2//O2//NaCl\r\nq//x//y//z//w\r\nQ//y//x//z//w\r\n"));
  const MarkingBank marking_bank = MarkingBankFor(bank, settings);
  const auto judge = [&](const std::string& utf8) {
    AnsweredSheet sheet = SheetFromText(G(utf8));
    return JudgeSheet(marking_bank, settings, "(", ")", sheet);
  };

  const SheetVerdict v = judge(
      "1:ｑ(a)\r\nA:x  B:y  C:z  D:w  \r\n"
      "2:水的化学式是?(b)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n");
  EXPECT_EQ(v.wrong, std::vector<int32_t>{1});
  EXPECT_EQ(v.questions, (std::vector<QuestionOutcome>{{"Q", false}, {G("水的化学式是?"), true}}));

  // A run that stops keeps no outcome.
  const SheetVerdict stopped =
      judge("1:水的化学式是?(b)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n2:月亮(A)\r\nA:白  \r\n");
  EXPECT_EQ(stopped.unrecognised, 2);
  EXPECT_TRUE(stopped.questions.empty());
}

TEST(ClassSummary, ItemsMostMissedFirst) {
  const auto verdict = [](std::vector<QuestionOutcome> questions) {
    SheetVerdict v;
    v.question_count = static_cast<int32_t>(questions.size());
    v.questions = std::move(questions);
    return v;
  };
  ItemTally tally;
  tally.Add(verdict({{"B", false}, {"A", true}, {"C", false}, {"D", true}}));
  tally.Add(verdict({{"A", false}, {"C", true}, {"E", true}}));
  tally.Add(verdict({{"C", false}, {"B", true}, {"F", false}}));
  SheetVerdict stopped = verdict({{"A", false}});
  stopped.unrecognised = 2;
  tally.Add(stopped);  // counts nothing
  EXPECT_EQ(tally.MostMissedFirst(), (std::vector<ItemStat>{
                                         {"C", 3, 2},  // most missed
                                         {"A", 2, 1},  // then most asked, then by text
                                         {"B", 2, 1},
                                         {"F", 1, 1},
                                         {"D", 1, 0},
                                         {"E", 1, 0},
                                     }));
  EXPECT_TRUE(ItemTally().MostMissedFirst().empty());
}

}  // namespace
}  // namespace xiti
