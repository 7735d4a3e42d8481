// SPDX-License-Identifier: Apache-2.0
#include "marking/class_responses.h"

#include <gtest/gtest.h>

namespace xiti {
namespace {

// Builds a question at bank line `line` with four options; a chosen option of 0 leaves the typed
// code empty.
MarkedQuestion Asked(int32_t line, int32_t printed, AnswerKind kind, int32_t chosen) {
  MarkedQuestion q;
  q.bank_line = line;
  q.question = "q" + std::to_string(line);
  q.printed_number = printed;
  q.typed = chosen > 0 ? "B" : "";
  q.kind = kind;
  q.chosen_option = chosen;
  q.option_count = 4;
  return q;
}

TEST(ResponsesOfTest, CarriesJudgedSheetsAndTheirBankQuestions) {
  ClassResults results;
  PupilResult recorded{"张三.txt", true, true, "R1-2", {}};
  recorded.questions = {Asked(3, 1, AnswerKind::kRight, 1), Asked(7, 2, AnswerKind::kWrong, 2)};
  // A voided question is still carried over; the void lines reach the analysis through the scoring
  // settings instead.
  recorded.questions[1].voided = true;
  PupilResult unrecorded{"b.txt", true, false, "", {}};
  // A question no bank line carries has no place in per-question figures.
  unrecorded.questions = {Asked(0, 1, AnswerKind::kWrong, 0), Asked(3, 2, AnswerKind::kBlank, 0)};
  // The middle sheet was not judged, so two sheets should come out, in the order given.
  results.pupils = {recorded, PupilResult{"not-a-sheet.txt", false, false, "", {}}, unrecorded};

  // {{7}, 0.25} sets void_lines to {7} and the penalty to 0.25; both must come through unchanged.
  const ClassResponses r = ResponsesOf(results, {{7}, 0.25});
  EXPECT_EQ(r.scoring.void_lines, std::vector<int32_t>{7});
  EXPECT_EQ(r.scoring.penalty, 0.25);
  ASSERT_EQ(r.pupils.size(), 2u);
  EXPECT_EQ(r.pupils[0].sheet_file, "张三.txt");
  EXPECT_EQ(r.pupils[0].sheet, "R1-2");
  EXPECT_TRUE(r.pupils[0].record_found);
  EXPECT_EQ(r.pupils[0].questions,
            (std::vector<AskedQuestion>{recorded.questions[0], recorded.questions[1]}));
  EXPECT_EQ(r.pupils[1].sheet_file, "b.txt");
  EXPECT_FALSE(r.pupils[1].record_found);
  EXPECT_EQ(r.pupils[1].questions, std::vector<AskedQuestion>{unrecorded.questions[1]});
}

}  // namespace
}  // namespace xiti
