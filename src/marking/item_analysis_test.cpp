// SPDX-License-Identifier: Apache-2.0
#include "marking/item_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "toolkit/codec.h"

namespace xiti {
namespace {

// Ten pupils, four questions of four options each. A row gives the bank
// option each pupil chose per question (1 = the bank line's first option,
// 0 = blank). The fourth question is keyed wrongly: pupils who know it pick
// the bank line's second option.
const char* const kSmallClass[] = {"1112", "1122", "1212", "1111", "2131",
                                   "1302", "3121", "1412", "4231", "2341"};

// The class as marked; with fixed_key, the fourth bank line has its right
// option first, as after the teacher swaps its first two options.
ClassResponses SmallClass(bool fixed_key) {
  ClassResponses responses;
  char name = 'a';
  for (const char* row : kSmallClass) {
    PupilSheet sheet;
    sheet.sheet_file = std::string(1, name++) + ".txt";
    sheet.record_found = true;
    for (int32_t i = 0; i < 4; ++i) {
      AskedQuestion q;
      q.bank_line = i + 1;
      q.question = "题目"_gbk + std::to_string(i + 1);
      q.printed_number = i + 1;
      q.option_count = 4;
      int32_t chosen = row[i] - '0';
      if (fixed_key && i == 3 && chosen <= 2 && chosen >= 1) chosen = 3 - chosen;
      q.chosen_option = chosen;
      q.typed = chosen == 0 ? "" : std::string(1, static_cast<char>('A' + chosen - 1));
      q.kind = chosen == 0 ? AnswerKind::kBlank
                           : (chosen == 1 ? AnswerKind::kRight : AnswerKind::kWrong);
      sheet.questions.push_back(q);
    }
    responses.pupils.push_back(sheet);
  }
  return responses;
}

TEST(ItemAnalysis, SmallClassAsKeyed) {
  const ClassAnalysis a = AnalyseClass(SmallClass(false));
  EXPECT_EQ(a.test.pupils, 10);
  EXPECT_EQ(a.test.scale, ScoreScale::kPoints);
  EXPECT_EQ(a.test.questions, 4);
  EXPECT_NEAR(*a.test.mean, 2.0, 5e-5);
  EXPECT_NEAR(*a.test.median, 2.0, 5e-5);
  EXPECT_NEAR(*a.test.sd, 0.9428, 5e-5);
  EXPECT_NEAR(*a.test.kr20, -0.3000, 5e-5);
  EXPECT_NEAR(*a.test.error_ratio, std::sqrt(1.3), 5e-5);
  EXPECT_NEAR(*a.test.sem, 0.9428 * std::sqrt(1.3), 5e-4);
  EXPECT_TRUE(a.test.few_pupils);

  ASSERT_EQ(a.items.size(), 4u);
  const ItemFigures& item1 = a.items[0];
  EXPECT_NEAR(*item1.discrimination_index, -10.21, 5e-3);
  EXPECT_NEAR(*item1.facility, 0.6, 1e-9);
  const ItemFigures& item4 = a.items[3];
  EXPECT_EQ(item4.bank_line, 4);
  EXPECT_NEAR(*item4.facility, 0.5, 1e-9);
  EXPECT_NEAR(*item4.discrimination_index, -48.80, 5e-3);
  EXPECT_NEAR(*item4.discriminative_efficiency, -55.56, 5e-3);
  EXPECT_TRUE(item4.flags & kFlagCheckKey);
  EXPECT_NE(ItemFlagText(item4).find("check the key"), std::string::npos);
  // The choosers of the first two options score 50 % on average alike.
  EXPECT_TRUE(item4.outscoring_distractors.empty());
  EXPECT_NEAR(*item4.options[0].mean_score_of_choosers, 50.0, 1e-9);
  EXPECT_NEAR(*item4.options[1].mean_score_of_choosers, 50.0, 1e-9);
  // Nobody chose its third or fourth option.
  EXPECT_EQ(item4.unchosen_distractors, (std::vector<int32_t>{3, 4}));

  // The blank answer of pupil f to question 3.
  EXPECT_EQ(a.items[2].blank, 1);
  EXPECT_EQ(a.items[2].asked, 10);
  EXPECT_NEAR(*a.items[2].options[0].percent_of_answered, 100.0 * 4 / 9, 1e-9);
  EXPECT_NEAR(a.items[2].options[0].percent_of_asked, 40.0, 1e-9);
  EXPECT_EQ(a.scores[5].blank, 1);
  EXPECT_NEAR(*a.scores[5].percent, 25.0, 1e-9);
}

TEST(ItemAnalysis, SmallClassAfterTheKeyIsFixed) {
  const ClassAnalysis a = AnalyseClass(SmallClass(true));
  EXPECT_NEAR(*a.test.mean, 2.0, 5e-5);
  EXPECT_NEAR(*a.test.sd, 1.4142, 5e-5);
  EXPECT_NEAR(*a.test.kr20, 0.6074, 5e-5);
  EXPECT_NEAR(*a.items[3].discrimination_index, 48.80, 5e-3);
  EXPECT_NEAR(*a.items[0].discrimination_index, 80.18, 5e-3);
  EXPECT_NEAR(*a.items[0].discriminative_efficiency, 100.00, 5e-3);
  EXPECT_FALSE(a.items[3].flags & kFlagCheckKey);
  EXPECT_FALSE(a.items[0].flags & (kFlagCheckKey | kFlagPoorDiscrimination));
}

TEST(ItemAnalysis, UpperLowerIndexSharesTiedPlaces) {
  // After the fix, totals are 4,3,3,3,1,2,1,3,0,0 (a to j). The top 27 %
  // (2.7 places) is a, then 1.7 of the four pupils on 3 (b, c, d, h); the
  // bottom is i and j, then 0.7 of the two on 1 (e, g).
  const ClassAnalysis a = AnalyseClass(SmallClass(true));
  // Question 1: right for a, b, c, d, f, h. Top: 1 + 1.7 = 2.7 right;
  // bottom: none of i, j, e, g.
  EXPECT_NEAR(*a.items[0].upper_lower_index, 1.0, 1e-9);
  // Question 2: right for a, b, d, e, g. Top: 1 + 1.7 x 2/4; bottom: 0.7.
  EXPECT_NEAR(*a.items[1].upper_lower_index, (1 + 1.7 * 0.5) / 2.7 - 0.7 / 2.7, 1e-9);
}

TEST(ItemAnalysis, ScoringWithVoidLinesAndPenalty) {
  ClassResponses responses = SmallClass(false);
  responses.scoring.void_lines = {4};
  responses.scoring.penalty = 1.0 / 3;
  // Pupil i: wrong, wrong, wrong (question 4 void).
  const ClassAnalysis a = AnalyseClass(responses);
  const PupilScore& i = a.scores[8];
  EXPECT_EQ(i.counted, 3);
  EXPECT_EQ(i.wrong, 3);
  EXPECT_NEAR(*i.percent, -100.0 / 3, 1e-9);
  // Pupil f: right, wrong, blank: (1 - 1/3) of 3.
  EXPECT_NEAR(*a.scores[5].percent, 100.0 * (2.0 / 3) / 3, 1e-9);
  EXPECT_EQ(a.test.questions, 3);
  EXPECT_TRUE(a.items[3].flags & kFlagVoid);
  EXPECT_FALSE(a.items[3].counted);
  // The void question is still analysed against the counted ones.
  EXPECT_TRUE(a.items[3].discrimination_index.has_value());
}

// A penalty that is no share of a point (not a number, infinite, out of
// range) counts as none: the figures end, and are the unpenalised ones.
TEST(ItemAnalysis, UnusablePenaltyCountsAsNone) {
  const ClassAnalysis plain = AnalyseClass(SmallClass(true));
  for (const double penalty : {std::nan(""), HUGE_VAL, -HUGE_VAL, -0.5, 2.0}) {
    ClassResponses responses = SmallClass(true);
    responses.scoring.penalty = penalty;
    const ClassAnalysis a = AnalyseClass(responses);
    ASSERT_EQ(a.scores.size(), plain.scores.size()) << penalty;
    for (size_t p = 0; p < a.scores.size(); ++p) {
      EXPECT_EQ(a.scores[p].percent, plain.scores[p].percent) << penalty;
    }
    EXPECT_EQ(a.items[1].upper_lower_index, plain.items[1].upper_lower_index) << penalty;
    EXPECT_EQ(UsablePenalty(penalty), 0) << penalty;
  }
  EXPECT_EQ(UsablePenalty(0.25), 0.25);
}

TEST(ItemAnalysis, ReliabilityNeedsTheSameQuestionsAndEnoughOfThem) {
  {
    ClassResponses responses = SmallClass(false);
    responses.pupils.resize(2);
    EXPECT_EQ(AnalyseClass(responses).test.gap, ReliabilityGap::kTooFewSheets);
    EXPECT_FALSE(AnalyseClass(responses).test.kr20.has_value());
  }
  {
    ClassResponses responses = SmallClass(false);
    responses.scoring.void_lines = {2, 3, 4};
    EXPECT_EQ(AnalyseClass(responses).test.gap, ReliabilityGap::kTooFewQuestions);
  }
  {
    ClassResponses responses = SmallClass(false);
    responses.pupils[0].questions.pop_back();
    const ClassAnalysis a = AnalyseClass(responses);
    EXPECT_EQ(a.test.gap, ReliabilityGap::kDifferentQuestions);
    EXPECT_EQ(a.test.scale, ScoreScale::kPercent);
    EXPECT_FALSE(a.test.kr20.has_value());
    // The split-half estimate stands in for KR-20.
    EXPECT_TRUE(a.test.split_half.has_value());
    EXPECT_EQ(a.test.sem_from, ReliabilitySource::kSplitHalf);
    EXPECT_NEAR(*a.test.sem, *a.test.sd * std::sqrt(1 - *a.test.split_half), 1e-9);
    // Mean of the scores in percent: pupil a now has 3 of 3.
    EXPECT_NEAR(*a.test.mean, 52.5, 1e-9);
    EXPECT_NEAR(*a.test.median, 50.0, 1e-9);
    EXPECT_EQ(a.items[3].asked, 9);
  }
  {
    ClassResponses responses = SmallClass(true);
    for (PupilSheet& p : responses.pupils) {
      for (AskedQuestion& q : p.questions) {
        q.kind = AnswerKind::kRight;
        q.chosen_option = 1;
      }
    }
    const ClassAnalysis a = AnalyseClass(responses);
    EXPECT_EQ(a.test.gap, ReliabilityGap::kNoSpread);
    EXPECT_EQ(a.test.split_half_gap, ReliabilityGap::kNoSpread);
    EXPECT_FALSE(a.items[0].discrimination_index.has_value());
    EXPECT_TRUE(a.items[0].flags & kFlagTooEasy);
    EXPECT_NEAR(*a.items[0].upper_lower_index, 0.0, 1e-9);
  }
}

TEST(ItemAnalysis, RandomSubsetsUseThePupilsWhoGotTheItem) {
  // Pupils answer different pairs of three questions; the rest of the test
  // is the other question's score in percent.
  ClassResponses responses;
  const struct {
    int32_t lines[2];
    AnswerKind kinds[2];
  } sheets[] = {
      {{1, 2}, {AnswerKind::kRight, AnswerKind::kRight}},
      {{1, 3}, {AnswerKind::kWrong, AnswerKind::kWrong}},
      {{2, 3}, {AnswerKind::kRight, AnswerKind::kInvalid}},
      {{1, 2}, {AnswerKind::kRight, AnswerKind::kWrong}},
      {{1, 3}, {AnswerKind::kWrong, AnswerKind::kRight}},
  };
  for (const auto& s : sheets) {
    PupilSheet sheet;
    for (int i = 0; i < 2; ++i) {
      AskedQuestion q;
      q.bank_line = s.lines[i];
      q.kind = s.kinds[i];
      q.option_count = 4;
      q.chosen_option = q.kind == AnswerKind::kRight ? 1 : (q.kind == AnswerKind::kWrong ? 2 : 0);
      sheet.questions.push_back(q);
    }
    responses.pupils.push_back(sheet);
  }
  const ClassAnalysis a = AnalyseClass(responses);
  EXPECT_EQ(a.test.gap, ReliabilityGap::kDifferentQuestions);
  const ItemFigures& item1 = a.items[0];
  EXPECT_EQ(item1.asked, 4);
  EXPECT_NEAR(*item1.facility, 0.5, 1e-9);
  // Item 1 scores 1,0,1,0 against rests of 100,0,0,100: no correlation.
  EXPECT_NEAR(*item1.discrimination_index, 0.0, 1e-9);
  EXPECT_EQ(a.items[2].invalid, 1);
  EXPECT_NEAR(*a.scores[2].percent, 50.0, 1e-9);
}

TEST(ItemAnalysis, DistractorChosenByHigherScorersIsFlagged) {
  ClassResponses responses = SmallClass(false);
  // Pupil d now also picks the second option of question 4 (and scores 3).
  AskedQuestion& d4 = responses.pupils[3].questions[3];
  d4.chosen_option = 2;
  d4.kind = AnswerKind::kWrong;
  const ClassAnalysis a = AnalyseClass(responses);
  const ItemFigures& item4 = a.items[3];
  EXPECT_NEAR(*item4.options[0].mean_score_of_choosers, 37.5, 1e-9);
  EXPECT_NEAR(*item4.options[1].mean_score_of_choosers, 325.0 / 6, 1e-9);
  EXPECT_EQ(item4.outscoring_distractors, std::vector<int32_t>{2});
  EXPECT_TRUE(item4.flags & kFlagDistractorOutscores);
  EXPECT_NE(ItemFlagText(item4).find("option 2 chosen by higher scorers"), std::string::npos);
}

TEST(ItemAnalysis, ChangedQuestionsCountForNobody) {
  ClassResponses responses = SmallClass(false);
  for (PupilSheet& p : responses.pupils) {
    p.questions[1].kind = AnswerKind::kChanged;
    p.questions[1].chosen_option = 0;
  }
  const ClassAnalysis a = AnalyseClass(responses);
  EXPECT_EQ(a.scores[0].changed, 1);
  EXPECT_EQ(a.scores[0].counted, 3);
  EXPECT_EQ(a.items[1].asked, 0);
  EXPECT_EQ(a.items[1].changed, 10);
  EXPECT_FALSE(a.items[1].facility.has_value());
  EXPECT_EQ(a.items[1].flags, 0u);
  EXPECT_EQ(a.test.questions, 3);
}

// Builds a class from rows of answers, one character per question on the
// pupil's sheet: R right, W wrong, B blank, or '.' for a question not on
// that sheet. Questions are bank lines 1, 2, ...; a wrong answer chose the
// second option.
ClassResponses ClassOf(const std::vector<std::string>& rows, double penalty = 0) {
  ClassResponses responses;
  responses.scoring.penalty = penalty;
  for (const std::string& row : rows) {
    PupilSheet sheet;
    sheet.sheet_file = row;
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i] == '.') continue;
      AskedQuestion q;
      q.bank_line = static_cast<int32_t>(i + 1);
      q.printed_number = static_cast<int32_t>(sheet.questions.size() + 1);
      q.option_count = 4;
      q.kind = row[i] == 'R'   ? AnswerKind::kRight
               : row[i] == 'W' ? AnswerKind::kWrong
                               : AnswerKind::kBlank;
      q.chosen_option = row[i] == 'R' ? 1 : row[i] == 'W' ? 2 : 0;
      sheet.questions.push_back(q);
    }
    responses.pupils.push_back(sheet);
  }
  return responses;
}

// Equal scores are equal whatever the order the questions were summed in,
// so the upper-lower index does not depend on the sheets' question order.
TEST(ItemAnalysis, TotalsAreExactWhateverTheOrder) {
  const std::vector<std::string> rows = {"RWWRRWRWRR", "WRRWWRRRWR", "RRRRRWWWWR", "RWRWRWRWRW",
                                         "WWWWRRRRRR", "RRWWRRWWRR", "WRWRWRWRWR", "RRRRRRRWWW",
                                         "WWRRRRRRWR", "RRRRWWWWWR", "RWRRWRRWRR"};
  for (const double penalty : {1.0 / 3, 0.1, 0.3, 0.7, 1.0 / 7}) {
    const ClassAnalysis a = AnalyseClass(ClassOf(rows, penalty));
    // The same class with each sheet's questions in the opposite order.
    ClassResponses reversed = ClassOf(rows, penalty);
    for (PupilSheet& p : reversed.pupils) std::reverse(p.questions.begin(), p.questions.end());
    const ClassAnalysis b = AnalyseClass(reversed);
    for (size_t p = 0; p < rows.size(); ++p) {
      for (size_t o = 0; o < rows.size(); ++o) {
        if (a.scores[p].right == a.scores[o].right && a.scores[p].wrong == a.scores[o].wrong) {
          EXPECT_EQ(a.scores[p].points, a.scores[o].points) << penalty << " " << p << " " << o;
        }
      }
      EXPECT_EQ(a.scores[p].points, b.scores[p].points) << penalty;
    }
    for (size_t i = 0; i < a.items.size(); ++i) {
      EXPECT_EQ(a.items[i].upper_lower_index, b.items[i].upper_lower_index) << penalty << " " << i;
    }
  }
  // Six right and four wrong with 1/3 off each: 14/3 points.
  EXPECT_NEAR(AnalyseClass(ClassOf(rows, 1.0 / 3)).scores[0].points, 14.0 / 3, 1e-12);
}

// When every pupil has the same total, the rest of the test only mirrors
// the item: discrimination is undefined, and no key is called into doubt.
TEST(ItemAnalysis, OneTotalForAllLeavesDiscriminationUndefined) {
  const struct {
    std::vector<std::string> rows;
  } cases[] = {
      {{"RRWW", "WWRR", "RWRW", "WRWR"}},
      {{"RRW.", "R.WR", ".WRR", "WR.R"}},  // different questions, 2 of 3 each
  };
  for (const auto& c : cases) {
    const ClassAnalysis a = AnalyseClass(ClassOf(c.rows));
    for (const ItemFigures& item : a.items) {
      EXPECT_FALSE(item.discrimination_index.has_value()) << item.bank_line;
      EXPECT_FALSE(item.discriminative_efficiency.has_value()) << item.bank_line;
      EXPECT_FALSE(item.flags & kFlagCheckKey) << item.bank_line;
    }
    EXPECT_EQ(a.test.split_half_gap, ReliabilityGap::kNoSpread);
  }
}

// A question keyed with the wrong option: the stronger pupils chose another.
TEST(ItemAnalysis, LikelyMiskeyIsFlaggedWithItsOptionAndMeans) {
  // Bank line 100 is keyed 上海; the pupils who do well on the four other
  // questions (rows of others, strongest first) chose 北京.
  const struct {
    const char* chosen;  // per pupil, the bank option chosen on line 100
    int32_t likely_key;
  } cases[] = {
      {"2222211113", 2},  // five of the strongest chose 北京: flagged
      {"2211111113", 0},  // two chose 北京: too few to say
      {"1111111222", 0},  // three of the weakest chose 北京: nothing wrong
  };
  const std::vector<std::string> others = {"RRRR", "RRRR", "RRRW", "RRRW", "RRWW",
                                           "RWWW", "RWWW", "WWWW", "WWWW", "RWWW"};
  for (const auto& c : cases) {
    ClassResponses responses = ClassOf(others);
    for (size_t p = 0; p < others.size(); ++p) {
      AskedQuestion q;
      q.bank_line = 100;
      q.printed_number = 5;
      q.option_count = 4;
      q.options = {"上海"_gbk, "北京"_gbk, "广州"_gbk, "南京"_gbk};
      q.chosen_option = c.chosen[p] - '0';
      q.kind = q.chosen_option == 1 ? AnswerKind::kRight : AnswerKind::kWrong;
      responses.pupils[p].questions.push_back(q);
    }
    const ClassAnalysis a = AnalyseClass(responses);
    const ItemFigures& item = a.items.back();
    ASSERT_EQ(item.bank_line, 100);
    EXPECT_EQ(item.likely_key, c.likely_key) << c.chosen;
    if (c.likely_key == 0) continue;
    // 北京's choosers: 4, 4, 3, 3 and 2 of 4 right elsewhere; 上海's: 1, 1,
    // 0, 0 of 4.
    EXPECT_NEAR(*item.likely_key_rest, 80.0, 1e-9);
    EXPECT_NEAR(*item.right_rest, 12.5, 1e-9);
    EXPECT_TRUE(item.flags & kFlagCheckKey);
    EXPECT_EQ(ItemFlagChinese(item).substr(0, ItemFlagChinese(item).find('%') + 1),
              "请检查答案:“北京” 的选择者其余题目平均 80.00%");
    EXPECT_NE(ItemFlagChinese(item).find("正确项 “上海” 的选择者 12.50%"), std::string::npos);
    EXPECT_EQ(ItemFlagChinese(item).find("check"), std::string::npos) << "Chinese alone";
  }
}

// Split-half reliability: each pupil's own questions halved at random.
TEST(ItemAnalysis, SplitHalfReliability) {
  const struct {
    std::vector<std::string> rows;
    std::optional<double> split_half;
    ReliabilityGap gap;
  } cases[] = {
      // Each pupil answers all their questions alike: every split agrees.
      {{"RRR.", "WW.W", ".RRR", "W.WW", "RR.R"}, 1.0, ReliabilityGap::kNone},
      // Two pupils only.
      {{"RRR.", "WW.W"}, std::nullopt, ReliabilityGap::kTooFewSheets},
      // One question per pupil cannot be halved.
      {{"R...", ".W..", "..R."}, std::nullopt, ReliabilityGap::kTooFewQuestions},
  };
  for (const auto& c : cases) {
    const ClassAnalysis a = AnalyseClass(ClassOf(c.rows));
    EXPECT_EQ(a.test.split_half_gap, c.gap) << c.rows[0];
    ASSERT_EQ(a.test.split_half.has_value(), c.split_half.has_value()) << c.rows[0];
    if (c.split_half) {
      EXPECT_NEAR(*a.test.split_half, *c.split_half, 1e-9);
    }
  }
  // The splits come from a fixed seed: the figure of a class is always the
  // same, here and on every system.
  ClassResponses responses = SmallClass(true);
  responses.pupils[0].questions.pop_back();
  const ClassAnalysis a = AnalyseClass(responses);
  EXPECT_EQ(a.test.split_half_pupils, 10);
  EXPECT_NEAR(*a.test.split_half, 0.6509, 5e-5);
  EXPECT_EQ(AnalyseClass(responses).test.split_half, a.test.split_half);
  // Where every pupil had the same questions it stands beside KR-20, which
  // the SEM still comes from.
  const ClassAnalysis same = AnalyseClass(SmallClass(true));
  EXPECT_TRUE(same.test.split_half.has_value());
  EXPECT_EQ(same.test.sem_from, ReliabilitySource::kKr20);
  EXPECT_NEAR(*same.test.sem, *same.test.sd * std::sqrt(1 - *same.test.kr20), 1e-12);
}

TEST(ItemAnalysis, MostMissedListsOnlyQuestionsSomeoneMissed) {
  const ClassAnalysis a = AnalyseClass(ClassOf({"RRW", "RWW", "RRR"}));
  const std::vector<const ItemFigures*> missed = MostMissedItems(a, 5);
  ASSERT_EQ(missed.size(), 2u);
  EXPECT_EQ(missed[0]->bank_line, 3);
  EXPECT_EQ(missed[1]->bank_line, 2);
}

}  // namespace
}  // namespace xiti
